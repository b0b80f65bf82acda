// OmbraNewsletter: a summary document of a document collection, one doclink
// per document, made in a database the script names or in the user's mail
// database.
#pragma once

#include "aombra.h"

#include <string>

namespace objext {

class AODatabase;
class AODocColl;
class AONote;
class AOSession;

class AOReport : public AOmbra {
public:
    // Joins the session's object list; `collection` may be null.
    AOReport(AOSession* session, AODocColl* collection);
    ~AOReport() override;

    void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    void AOSetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    uint16_t AODispatchMethod(tag_AdtMsgMethod* method) override;

    AOSession* session;
    AODocColl* collection;
    uint16_t doSubject = 1;
    uint16_t doScore = 1;
    char* subjectItemName = nullptr;

private:
    // The database argument, else the user's mail database (a database of
    // the session, so that the documents made in it outlive the
    // newsletter); null (raised) when it cannot be opened.
    AODatabase* TargetDatabase(const RVsValue* database);
    // A new document in the target database; null (raised) when its note cannot be made.
    AONote* NewSummary(AODatabase* target);
    AONote* FormatMsgWithDoclinks(const RVsValue* database);
    AONote* FormatDocument(const RVsValue* database, int16_t n);
    // False (and the collection forgotten) once it has been deleted.
    bool CollectionAlive();
    // The title of a document: its SubjectItemName item's text when asked for.
    std::string Title(AONote* document);
};

}  // namespace objext
