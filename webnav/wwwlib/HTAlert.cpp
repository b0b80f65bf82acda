// User interaction: nobody is asked. Every call writes the core's log and posts
// its text to the client as a notification.
#include "www.h"

#include "../src/navlog.h"

#include "corelib.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const uint32_t kNotificationKind = 0x10000;

// Posts "[mark] text", cut to one 256-byte notification.
static void Notify(char mark, const char* text)
{
    char message[256];
    int length = snprintf(message, sizeof message, "[%c] %s", mark, text);
    if (length < 0)
        return;
    if (length >= (int)sizeof message)
        length = (int)sizeof message - 1;
    NetPostAsyncNotification(0, 0, 0, 0, 0, kNotificationKind, message, (uint16_t)length);
    NetChangeNotify();
}

void HTAlert(uint16_t id, const char* text)
{
    if (!text || !*text)
        return;
    NAVLogMessage(id ? id : 13319, 0, text);
    Notify('!', text);
}

void HTStatus(uint16_t id, const char* text)
{
    if (!text || !*text)
        return;
    NAVLogMessage(id ? id : 13320, 0, text);
    Notify('*', text);
}

int HTConfirm(const char* text)
{
    NAVLogMessage(13321, 0, text ? text : "", 1);
    Notify('+', text ? text : "");
    return 1;
}

char* HTPrompt(const char* text, const char* deflt)
{
    NAVLogMessage(13322, 0, deflt ? deflt : "", text ? text : "", deflt ? deflt : "");
    Notify('?', text ? text : "");
    char* answer = nullptr;
    HTSACopy(&answer, deflt);
    return answer;
}

char* HTPromptPassword(const char* text)
{
    NAVLogMessage(13323, 0, text ? text : "", "");
    Notify('#', text ? text : "");
    return nullptr;
}

// Formats the text (cut to one notification) and hands it to `show`.
static void ShowFormatted(void (*show)(uint16_t, const char*), const char* format, va_list args)
{
    char text[256];
    vsnprintf(text, sizeof text, format, args);
    show(0, text);
}

void HTStatusf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ShowFormatted(HTStatus, format, args);
    va_end(args);
}

void HTAlertf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ShowFormatted(HTAlert, format, args);
    va_end(args);
}
