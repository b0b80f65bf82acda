// OmbraLog: actions and errors of a program written to a log database, a
// text file and a mail memo sent when the log closes, and events of the
// server's queue.
#pragma once

#include "aombra.h"

namespace objext {

class AODatabase;
class AONote;
class AOSession;

class ALog : public AOmbra {
public:
    // New (program name): the object name is the program name; joins the
    // session's object list and takes the session's user name.
    ALog(AOSession* session, const char* programName);
    // Closes every output and leaves the session's list.
    ~ALog() override;

    void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    void AOSetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    uint16_t AODispatchMethod(tag_AdtMsgMethod* method) override;

    // Closes the log database and the log file, and sends the mail memo;
    // every handle becomes 0.
    void Close();

    AOSession* session;
    // A copy of the session's user name at construction (the session's own
    // text changes with the effective user); null when none.
    char* userName;
    uint16_t userNameLength;
    uint16_t logActions = 1;
    uint16_t logErrors = 1;
    uint16_t overwriteFile = 0;
    uint16_t numActions = 0;
    uint16_t numErrors = 0;
    char* databasePath = nullptr;  // owned
    DatabaseHandle database = 0;
    char* filePath = nullptr;  // owned
    FileHandle file = 0;
    AODatabase* mailDatabase = nullptr;  // owned; holds the memo
    AONote* memo = nullptr;
    HCOMPOUND body = 0;
    uint32_t bodyStyle = 0;

private:
    void OpenOmbraLog(const char* server, const char* fileName);
    void OpenFileLog(const char* path);
    void LogAction(const char* description);
    void LogError(uint32_t code, const char* description);
    void LogEvent(const char* text, const char* queue, int16_t type, int16_t severity);
    void OpenMailLog(const RVsValue* recipients, const char* subject);
    // Drops the memo and its mail database without sending.
    void DiscardMail();
    // The memo's "Body" on first use; false (raised, memo dropped) when it cannot be made.
    bool MailBody();
    // Adds a line to the memo: time and " \t", then `head` and the description.
    void WriteMailLine(const char* head, const char* description);
    // Writes one entry note to the log database; an entry whose items cannot
    // all be appended is left out.
    void WriteEntry(bool error, uint32_t code, const char* description);
    // Writes "\r\n", "<program>: " when named, `head` and the description to the log file.
    void WriteFileLine(const char* head, const char* description);
    void SetProgramName(const char* text);
};

}  // namespace objext
