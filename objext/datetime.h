// OmbraDateTime: one core date-time, read and written as text or script Dates.
#pragma once

#include "aombra.h"

namespace objext {

class AOSession;

class AOTime : public AOmbra {
public:
    // New (text): a non-empty text is read as a date-time; a text that is none
    // raises 4045 and leaves the object unset. Joins the session's object list.
    AOTime(AOSession* session, const char* text);
    // Over a value of another object; set.
    AOTime(AOSession* session, const TIMEDATE& value);
    ~AOTime() override;

    void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    void AOSetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    uint16_t AODispatchMethod(tag_AdtMsgMethod* method) override;

    AOSession* session;
    TIMEDATE value = {};
    uint16_t set = 0;  // 0 while the object holds no value

private:
    // Reads `text` into the value; raises 4045 and keeps the old value when it is no date-time.
    void ReadText(const char* text);
    void Adjust(int32_t seconds, int32_t minutes, int32_t hours, int32_t days, int32_t months, int32_t years);
};

}  // namespace objext
