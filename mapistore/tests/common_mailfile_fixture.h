// A session on a mail file made from a description (tools/mkmaildb) and the
// container a logon opens on it, with the store's texts from this program.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

#include "containers.h"
#include "headers.h"
#include "maildb.h"
#include "testkit.h"

class MailFileTest : public ::testing::Test {
protected:
    // Makes the databases, a session and its container; call from SetUp.
    void Open(const std::string &description)
    {
        dir_ = testkit::MakeTempDir("mapistore-mailfile");
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
        ASSERT_EQ(0, OSSetEnvironmentVariable("UserName", "Ann Lee"));
        ASSERT_EQ(0, OSSetEnvironmentVariable("Location.22", "mail.qsf"));
        std::string error;
        ASSERT_TRUE(MakeMailDatabases(description, &error)) << error;
        ASSERT_EQ(QMC_OK, qmcSessionCreate(FALSE, nullptr, nullptr, nullptr, 0, 0x2C, QMC_SESSION_MAIL, &session_));
        ASSERT_EQ(QMC_OK, qmcOpenMessageContainer(session_, nullptr, module_, &container_));
    }
    void TearDown() override
    {
        if (container_) {
            EXPECT_EQ(QMC_OK, qmcCloseTheContainer(container_, FALSE));
        }
        if (session_) {
            EXPECT_EQ(QMC_OK, qmcCloseSession(session_));
        }
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    // Writes a document with the given description lines (between
    // "document" and "end") into the mail file through a handle of its own.
    NoteId AddDocument(const std::string &lines)
    {
        DatabaseHandle db = 0;
        EXPECT_EQ(0, QSFDbOpen("mail.qsf", &db));
        NoteHandle note = 0;
        EXPECT_EQ(0, QSFNoteCreate(db, &note));
        std::istringstream in(lines);
        std::string line;
        while (std::getline(in, line)) {
            size_t colon = line.find(':');
            std::string name = line.substr(0, colon), value = line.substr(colon + 2);
            if (name.back() == '@') {
                TIMEDATE time;
                name.pop_back();
                EXPECT_EQ(0, ConvertTextToTIMEDATE(nullptr, nullptr, value.c_str(), (uint16_t)value.size(), &time));
                EXPECT_EQ(0, QSFItemSetTime(note, name.c_str(), &time));
            } else {
                EXPECT_EQ(0, QSFItemSetText(note, name.c_str(), value.data(), (uint16_t)value.size()));
            }
        }
        EXPECT_EQ(0, QSFNoteUpdate(note, 0));
        NoteId id = 0;
        QSFNoteGetInfo(note, NOTE_INFO_ID, &id);
        QSFNoteClose(note);
        QSFDbClose(db);
        return id;
    }
    // The texts of an item of a note.
    static std::vector<std::string> Entries(NoteHandle note, const char *item)
    {
        std::vector<std::string> entries;
        for (uint16_t i = 0; i < myQSFItemGetTextListEntries(note, item); i++) {
            char text[256];
            QSFItemGetTextListEntry(note, item, i, text, sizeof text);
            entries.push_back(text);
        }
        return entries;
    }
    // The text of a note's body, unwrapped.
    static std::string BodyText(NoteHandle note)
    {
        char path[MAX_PATH];
        if (OSCreateTempFile("body", path, sizeof path))
            return "(no file)";
        std::string text;
        if (MailGetMessageBodyText(note, nullptr, "\r\n", 0xFFFF, FALSE, path, nullptr) == 0) {
            FILE *f = fopen(path, "rb");
            char buffer[4096];
            for (size_t n; f && (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
                text.append(buffer, n);
            if (f)
                fclose(f);
        }
        OSFileDelete(path);
        return text;
    }
    std::string dir_;
    MemHandle session_ = 0, container_ = 0;
    // The module whose string table holds the store's texts.
    HINSTANCE module_ = GetModuleHandleA(nullptr);
};
