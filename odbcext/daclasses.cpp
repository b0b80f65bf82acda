// Class control of the data-access script classes: DataAccess, Connection,
// Query and ResultSet are query objects that differ only in the members they
// register; DBMSColumn is a column description.
#include "dainternal.h"

#include <stdio.h>
#include <string.h>

namespace {

// The connect record of the members that take a data-source name; cleared,
// login included, before each use so that a login serves only its call.
QTConnectInfo g_connect;
QTLogin g_login;

// Returns the one shared record, so a second call wipes what the first caller filled in. It is
// also called after a request, purely to erase the user id and password.
QTConnectInfo* ClearedConnectRecord()
{
    memset(&g_connect, 0, sizeof g_connect);
    memset(&g_login, 0, sizeof g_login);
    return &g_connect;
}

// One class-control call on a query object.
struct Call {
    // Built on the stack for one message; it owns neither pointer.
    RVsApiInstance* instance;
    QTObject* qt;

    RVsApiServices* Services() const { return instance->services; }

    // One byte per event id, allocated at creation and kept in the object's area header. Null when
    // the object has no header or no flag area, in which case Raise does nothing.
    BYTE* Flags() const
    {
        QTAreaHeader* h = _lpQTAreaHeader(qt);
        return h ? static_cast<BYTE*>(h->clientData) : nullptr;
    }

    // An event goes to the engine only if a handler is attached, as recorded by the event-added
    // message. Ids at or beyond DA_EVENT_FLAGS are dropped before they could index past the area.
    void Raise(uint32_t id) const
    {
        BYTE* flags = Flags();
        if (flags && id < DA_EVENT_FLAGS && (flags[id] & DA_EVENT_ATTACHED))
            Services()->ops->RaiseEvent(Services(), instance, qt, id, 0, 0);
    }

    // A status other than 500 raised as a script error with the object's
    // last-error record, when the engine wants it raised; true for success.
    bool Check(QTSTATUS status) const
    {
        if (status == QT_SUCCESS)
            return true;
        QTErrorRecord record = {};
        QTGetLastError(qt, &record);
        // The recorded code is more exact than the returned status, so it wins unless the record
        // says success; then the status itself is raised.
        LONG code = record.code != QT_SUCCESS ? record.code : status;
        // The engine is asked first and may decline. The failure is still reported to the caller
        // through the false return.
        if (Services()->ops->QueryRaiseError(Services(), instance, 0, static_cast<uint32_t>(code), 0))
            Services()->ops->RaiseError(Services(), instance, 0, static_cast<uint16_t>(code),
                                        record.message ? record.message : "", 0);
        return false;
    }

    // Before event, the work, After event on success; a Boolean result.
    template <typename Work>
    void Evented(uint32_t before, uint32_t after, RVsValue* result, Work work) const
    {
        Raise(before);
        bool ok = Check(work());
        if (ok)
            Raise(after);
        if (result)
            DASetBoolean(result, ok);
    }
};

// Copies a text argument into a connect-record field; nothing for an empty one.
void FillField(const Call& c, const RVsValue* arg, char* field, size_t size)
{
    // Room for values that have to be turned into text, such as numbers. `owned` holds text that
    // must be given back and is released whether or not the field was filled.
    char scratch[32];
    char* owned;
    const char* text = DAValueText(c.instance, arg, scratch, sizeof scratch, &owned);
    if (text && *text)
        QTCopyText(field, size, text);
    DAFreeText(c.instance, owned);
}

// Data source, user id and password (the optional arguments of the list methods).
QTConnectInfo* SourceRecord(const Call& c, const RVsValue* args, int count)
{
    // `count` says how many of the three arguments exist for the calling member: with 1, just the
    // data source is read and the login stays blank.
    QTConnectInfo* ci = ClearedConnectRecord();
    if (count > 0)
        FillField(c, &args[0], ci->dataSource, sizeof ci->dataSource);
    if (count > 1)
        FillField(c, &args[1], g_login.userId, sizeof g_login.userId);
    if (count > 2)
        FillField(c, &args[2], g_login.password, sizeof g_login.password);
    // The login is linked in only with a user id; a password alone is not passed on.
    if (g_login.userId[0])
        ci->logins = &g_login;
    return ci;
}

// False for a left-out optional argument.
bool HasArgument(const RVsValue* arg) { return DAArgument(arg) != nullptr; }

// The query object an object argument holds; null for none, or for `self`.
QTObject* ObjectArgument(QTObject* self, const RVsValue* in)
{
    // A wrong type, a pointer that is no query object and the object itself all give null, so the
    // callers need a single test. Excluding `self` keeps an object from taking over its own
    // connection.
    const RVsValue* v = DAArgument(in);
    QTObject* other =
        v && (v->type & RVTYPE_BASE_MASK) == RVTYPE_OBJECT ? static_cast<QTObject*>(v->v.p) : nullptr;
    return QTIsObject(other) && other != self ? other : nullptr;
}

// The other object's current connection becomes this object's, with one more
// holder; this object's own connection is given up first.
void ShareConnection(QTObject* qt, QTObject* other)
{
    // With the same connection on both sides there is nothing to do; giving it up first could end
    // the very connection that is to be taken.
    if (!other->connection || other->connection == qt->connection)
        return;
    if (qt->connection)
        QTDisconnectFrom(qt, nullptr);
    QTTakeConnection(qt, other->connection);
}

// This object takes on the other's query: its connection, SQL text and
// parameter values, batch size and cache limit; a result of rows the other
// holds is opened anew here. The other's statement and rows live in its own
// heap and go with it, so they are never shared.
void TakeOverQuery(const Call& c, QTObject* other)
{
    // The steps run from the connection to the SQL text, the parameters and limits, and finally
    // the execution, which needs all of them. A failed SQL text stops the rest.
    QTObject* qt = c.qt;
    ShareConnection(qt, other);
    if (other->sql && !c.Check(QTSetSQL(qt, other->sql, 0)))
        return;
    LONG count = QTListCountItems(other->paramValues);
    for (LONG i = 0; i < count; i++)
        if (const char* value = QTListGetItemPtr(other->paramValues, i); value && *value)
            QTSetParameterValue(qt, i + 1, value, 0);
    LONG n = 0;
    if (QTGetFetchBatchSize(other, &n) == QT_SUCCESS)
        QTSetFetchBatchSize(qt, n);
    if (QTGetCacheLimit(other, &n) == QT_SUCCESS)
        QTSetCacheLimit(qt, n);
    // Run again only if the other object holds an executed select with columns. A query that was
    // merely prepared there stays unexecuted here.
    if (other->sql && other->select && other->hstmt && other->columnCount > 0)
        c.Check(QTExecute(qt));
}

// Each case writes its own result type. Where a call fails, the number is reset to 0 or the flag
// answers False, after Check has raised the error.
void GetProperty(const Call& c, uint32_t member, RVsValue* out)
{
    QTObject* qt = c.qt;
    LONG n = 0;
    SHORT flag = 0;
    // Starts empty, so that a failed lookup of the data source or user id answers "".
    char text[260] = "";
    switch (member) {
    case 0:
        if (QTCurrentRow(qt, &n) != QT_SUCCESS)
            n = 0;
        DASetLong(out, n);
        break;
    case 1: {
        LONG courtesy = 0;
        if (!c.Check(QTGetTimeOut(qt, nullptr, &n, &courtesy)))
            n = 0;
        DASetInteger(out, n);
        break;
    }
    case 2:
        if (!c.Check(QTGetFetchBatchSize(qt, &n)))
            n = 0;
        DASetLong(out, n);
        break;
    case 3:
        if (!c.Check(QTGetCacheLimit(qt, &n)))
            n = 0;
        DASetLong(out, n);
        break;
    case 4:
        DASetBoolean(out, c.Check(QTIsReadOnly(qt, nullptr, &flag)) && flag);
        break;
    case 5:
        DASetBoolean(out, c.Check(QTIsAutoCommit(qt, nullptr, &flag)) && flag);
        break;
    case 6:
        // Reading the SQL text raises the same event pair as setting it.
        c.Raise(59);
        DASetString(c.instance, out, qt->sql ? qt->sql : "");
        c.Raise(60);
        break;
    case 9:
        c.Check(QTGetDataSourceName(qt, sizeof text, text));
        DASetString(c.instance, out, text);
        break;
    case 10:
        c.Check(QTGetUserID(qt, sizeof text, text));
        DASetString(c.instance, out, text);
        break;
    default:
        break;
    }
}

void SetProperty(const Call& c, uint32_t member, const RVsValue* in)
{
    QTObject* qt = c.qt;
    LONG value = DALongOf(in);
    DWORD options = 0;
    switch (member) {
    case 0: {
        // The Before event depends on the row asked for, the After event on the row reached. From
        // row 3, asking for 3 raises neither; asking for 10 and failing to move raises 61 but not
        // 62.
        LONG current = 0;
        QTCurrentRow(qt, &current);
        if (value != current)
            c.Raise(61);
        c.Check(QTPosRow(qt, value));
        LONG now = 0;
        QTCurrentRow(qt, &now);
        if (now != current)
            c.Raise(62);
        break;
    }
    case 1:
        // The courtesy period is 30 more than the time-out: 60 gives 90. A time-out of 0 passes 0
        // for both.
        c.Check(QTSetTimeOut(qt, nullptr, value, value ? value + 30 : 0));
        break;
    case 2:
        c.Check(QTSetFetchBatchSize(qt, value));
        break;
    case 3:
        c.Check(QTSetCacheLimit(qt, value));
        break;
    case 4:
    case 5: {
        // The setting is mirrored in the option bits, and only once it was accepted, so the two
        // stay in step. With options 0x100, turning read-only on gives 0x300 and turning it off
        // again leaves 0x100.
        const DWORD bit = member == 4 ? 0x200 : 0x100;
        QTSTATUS status = member == 4 ? QTSetReadOnly(qt, nullptr, value ? 1 : 0)
                                      : QTSetAutoCommit(qt, nullptr, value ? 1 : 0);
        if (c.Check(status) && QTGetOptions(qt, &options) == QT_SUCCESS)
            QTSetOptions(qt, value ? (options | bit) : (options & ~bit));
        break;
    }
    case 6: {
        char scratch[32];
        char* owned;
        const char* text = DAValueText(c.instance, in, scratch, sizeof scratch, &owned);
        // The Before event precedes the change even if the text is then refused; the After event
        // needs success. A missing text is set as "".
        c.Raise(59);
        if (c.Check(QTSetSQL(qt, text ? text : "", 0)))
            c.Raise(60);
        DAFreeText(c.instance, owned);
        break;
    }
    case 7:
        // Anything that is not another query object is ignored without an error.
        if (QTObject* other = ObjectArgument(qt, in))
            ShareConnection(qt, other);
        break;
    case 8:
        if (QTObject* other = ObjectArgument(qt, in))
            TakeOverQuery(c, other);
        break;
    default:
        break;
    }
}

// Column description for the field methods; false when the column is not one.
bool FieldInfo(const Call& c, const RVsValue* arg, QTColumnInfo* info)
{
    // On failure the error has been raised and `info` must not be used; the callers then answer ""
    // or 0.
    return c.Check(QTGetFieldInfo(c.qt, nullptr, DAColumnOf(c.qt, c.instance, arg), info));
}

void Method(const Call& c, uint32_t member, RVsValue* values)
{
    QTObject* qt = c.qt;
    // Slot 0 receives the result and the arguments follow, so args[0] is the script's first
    // argument.
    RVsValue* result = &values[0];
    const RVsValue* args = values + 1;
    // The default answer for unlisted members and for cases that leave early, such as an unknown
    // option or a row of 0.
    DASetBoolean(result, false);
    LONG n = 0;
    SHORT flag = 0;
    DWORD bits = 0;
    QTColumnInfo info;
    QTLIST* list = nullptr;
    char scratch[64];
    char* owned = nullptr;
    switch (member) {
    case 1:
        c.Evented(11, 12, result, [&] { return QTAddRow(qt); });
        break;
    case 2:
        c.Evented(5, 6, result, [&] { return QTClose(qt, DALongOf(&args[0])); });
        break;
    case 3:
        c.Evented(7, 8, result, [&] {
            // The arguments are copied into the shared record, which must be filled again for each
            // attempt as it was cleared after the last.
            QTConnectInfo* ci = ClearedConnectRecord();
            FillField(c, &args[0], ci->dataSource, sizeof ci->dataSource);
            FillField(c, &args[1], g_login.userId, sizeof g_login.userId);
            FillField(c, &args[2], g_login.password, sizeof g_login.password);
            FillField(c, &args[3], ci->typeName, sizeof ci->typeName);
            FillField(c, &args[4], ci->path, sizeof ci->path);
            // Unlike in SourceRecord, a password without a user id is enough to pass the login
            // here.
            if (g_login.userId[0] || g_login.password[0])
                ci->logins = &g_login;
            QTSTATUS status = QTConnectTo(qt, ci);
            // Erases the user id and password as soon as the connection attempt is over; the
            // status was saved beforehand.
            ClearedConnectRecord();
            return status;
        });
        break;
    case 4: {
        // The After event follows a failure too: handlers see every attempt.
        c.Raise(13);
        const char* table = DAValueText(c.instance, &args[0], scratch, sizeof scratch, &owned);
        LONG status = QTDeleteRow(qt, table ? table : "");
        DAFreeText(c.instance, owned);
        // QTDeleteRow answers an internal code, which is turned into a status that Check can test.
        // The result is set before the After event.
        DASetBoolean(result, c.Check(_QTSetInternalErrorCode(qt, status)));
        c.Raise(14);
        break;
    }
    case 5:
        c.Evented(3, 4, result, [&] { return QTDisconnectFrom(qt, nullptr); });
        break;
    case 6:
        c.Evented(17, 18, result, [&] {
            // The call always takes twenty pointers. The converted texts live in `buffers` or
            // `texts`, so both must last until the procedure has run and are given back only then.
            void* a[20] = {};
            char* texts[20] = {};
            char buffers[20][32];
            for (int i = 0; i < 20; i++)
                a[i] = const_cast<char*>(DAValueText(c.instance, &args[i], buffers[i], sizeof buffers[i], &texts[i]));
            QTSTATUS status = QTExecProcedure(qt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10],
                                              a[11], a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19]);
            for (char* t : texts)
                DAFreeText(c.instance, t);
            return status;
        });
        break;
    case 7:
        c.Evented(19, 20, result, [&] {
            const char* text = DAValueText(c.instance, &args[0], scratch, sizeof scratch, &owned);
            // With no text the SQL already set on the object is executed. With text, a failure to
            // set it skips the execution and becomes the status reported.
            QTSTATUS status = text && *text ? QTSetSQL(qt, text, 0) : static_cast<QTSTATUS>(QT_SUCCESS);
            DAFreeText(c.instance, owned);
            return status == QT_SUCCESS ? QTExecute(qt) : status;
        });
        break;
    case 8: {
        LONG column = DAColumnOf(qt, c.instance, &args[0]);
        const RVsValue* type = DAArgument(&args[1]);
        // The type is optional. When given as an Integer or Long it is set first; if that fails,
        // the case ends with the preset False. Otherwise the answer is the conversion type now in
        // force, read back from the column.
        if (type && ((type->type & RVTYPE_BASE_MASK) == RVTYPE_INTEGER ||
                     (type->type & RVTYPE_BASE_MASK) == RVTYPE_LONG) &&
            !c.Check(QTSetDataConversion(qt, column, DALongOf(type))))
            break;
        DASetInteger(result, c.Check(QTGetFieldInfo(qt, nullptr, column, &info)) ? info.conversionType : 0);
        break;
    }
    case 9: {
        const char* name = DAValueText(c.instance, &args[0], scratch, sizeof scratch, &owned);
        // An unknown name answers 0 and raises no error, so a script can use this to test for a
        // column.
        if (!name || QTFindFieldId(qt, name, &n) != QT_SUCCESS)
            n = 0;
        DAFreeText(c.instance, owned);
        DASetInteger(result, n);
        break;
    }
    case 11:
        DASetString(c.instance, result, FieldInfo(c, &args[0], &info) ? info.name : "");
        break;
    case 12:
        DASetInteger(result, FieldInfo(c, &args[0], &info) ? info.sqlType : 0);
        break;
    case 13:
        DASetInteger(result, FieldInfo(c, &args[0], &info) ? info.length : 0);
        break;
    case 14:
        c.Evented(21, 22, result, [&] { return QTFirstRow(qt); });
        break;
    case 15: {
        c.Raise(27);
        QTValue value = {};
        // The wanted type is taken from the variable the script passed, so that variable steers
        // the conversion.
        value.type = DAQueryTypeOf(&args[1]);
        QTSTATUS status = QTFetchAllocate(qt, DAColumnOf(qt, c.instance, &args[0]), &value);
        if (status != QT_SUCCESS) {
            // A failed fetch is answered as a null value. The whole record is reset first, so that
            // no pointer is left for the free below to act on.
            value = QTValue{};
            value.type = QT_TEXT;
            value.indicator = QT_NULL_VALUE;
        }
        DAToScriptValue(c.instance, &value, result);
        // Text and binary values were allocated by the fetch for this call. They are freed once
        // the script value has been made from them.
        if ((value.type == QT_TEXT || value.type == QT_BINARY) && value.v.p && value.indicator != QT_NULL_VALUE)
            QTFree(value.v.p);
        // The variable gets the value too (a String of its own).
        if (HasArgument(&args[1]) && (args[1].type & RVTYPE_BASE_MASK) == RVTYPE_VARIANT) {
            RVsValue* variable = static_cast<RVsValue*>(args[1].v.p);
            // Numbers are complete after this plain copy. For a String it would leave result and
            // variable with the same string handle, so the text is read back and set separately.
            variable->v = result->v;
            variable->type = result->type;
            if (result->type == RVTYPE_STRING) {
                char* text = c.Services()->ops->StringGetText(c.Services(), c.instance, result->v.str, 0xFFFF, 2);
                DASetString(c.instance, variable, text ? text : "");
                DAFreeText(c.instance, text);
            }
        }
        // Checked after both values are set, so the script finds a null in its variable even when
        // an error is raised.
        if (c.Check(status))
            c.Raise(28);
        break;
    }
    case 16: {
        QTErrorRecord record = {};
        // The record is read without Check: asking for the last error must not raise that error
        // again.
        QTGetLastError(qt, &record);
        DASetInteger(result, record.code);
        break;
    }
    case 17:
    case 18: {
        QTErrorRecord record = {};
        // With an argument the error of that number is described, without one the latest. Member
        // 17 answers the message, the other its explanation.
        if (HasArgument(&args[0]))
            QTGetErrorInfo(qt, DALongOf(&args[0]), &record);
        else
            QTGetLastError(qt, &record);
        const char* text = member == 17 ? record.message : record.explanation;
        DASetString(c.instance, result, text ? text : "");
        break;
    }
    case 19:
    case 20: {
        c.Raise(member == 19 ? 23 : 25);
        LONG p = DAParameterOf(qt, c.instance, &args[0]);
        char* text = nullptr;
        // Parameter numbers run from 1 to the count of names. Outside that range the failure is
        // recorded on the object first, so that Check finds a matching code to raise.
        QTSTATUS status = p < 1 || p > QTListCountItems(qt->paramNames)
                              ? (QTRecordFailure(qt, QT_BADP), static_cast<QTSTATUS>(QT_FAIL))
                              : member == 19 ? QTGetParameterValue(qt, p, &text)
                                             : QTGetParameterNamePtr(qt, p, &text);
        DASetString(c.instance, result, status == QT_SUCCESS && text ? text : "");
        if (c.Check(status))
            c.Raise(member == 19 ? 24 : 26);
        break;
    }
    case 21: {
        const char* name = DAValueText(c.instance, &args[0], scratch, sizeof scratch, &owned);
        char* text = nullptr;
        bool ok = c.Check(QTGetRegistrationInfo(qt, name ? name : "", &text));
        DAFreeText(c.instance, owned);
        DASetString(c.instance, result, ok && text ? text : "");
        // This text was handed over by the call, so it is freed after the copy for the script.
        if (text)
            QTFree(text);
        break;
    }
    case 22: {
        // A left-out row means the current one. If there is none, row stays 0 and the preset False
        // is the answer.
        LONG row = 0;
        if (HasArgument(&args[0]))
            row = DALongOf(&args[0]);
        else
            QTCurrentRow(qt, &row);
        if (row != 0)
            DASetBoolean(result, c.Check(QTHasRowChanged(qt, row, &flag)) && flag);
        break;
    }
    case 23:
        // True just on row 1; a failed call gives False without an error.
        DASetBoolean(result, QTCurrentRow(qt, &n) == QT_SUCCESS && n == 1);
        break;
    case 24:
        DASetBoolean(result, _QTTestEndOfData(qt) != 0);
        break;
    case 25:
        DASetBoolean(result, QTGetStatus(qt, &bits) == QT_SUCCESS && (bits & QTST_CONNECTED));
        break;
    case 26:
        DASetBoolean(result, QTGetStatus(qt, &bits) == QT_SUCCESS && (bits & QTST_HASCOLUMNS) &&
                                 !(bits & QTST_NODATA));
        break;
    case 27:
        // Any common bit is enough: asking for two abilities at once is True when either is
        // supported.
        DASetBoolean(result, c.Check(QTIsSupported(qt, &bits)) && (bits & static_cast<DWORD>(DALongOf(&args[0]))));
        break;
    case 28:
        DASetBoolean(result, c.Check(QTIsConnectTimedOut(qt, nullptr, &flag)) && flag);
        break;
    case 29:
        c.Evented(29, 30, result, [&] { return QTLastRow(qt); });
        break;
    case 30:
    case 31:
    case 32:
    case 33: {
        // Before events of members 30 to 33, in that order; the After event is always one higher.
        // Member 31, for instance, raises 37 and then 38.
        static const uint32_t kBefore[] = {31, 37, 33, 35};
        uint32_t before = kBefore[member - 30];
        c.Raise(before);
        QTSTATUS status;
        if (member == 30) {
            status = QTListDataSources(qt, nullptr, nullptr, &list);
        } else if (member == 32) {
            // The last argument given is the table. With one argument it is args[0] and no data
            // source is set; with two, args[0] is the data source and args[1] the table.
            bool two = HasArgument(&args[1]);
            QTConnectInfo* ci = SourceRecord(c, args, two ? 1 : 0);
            FillField(c, &args[two ? 1 : 0], ci->table, sizeof ci->table);
            status = QTListFields(qt, ci, &list);
        } else {
            QTConnectInfo* ci = SourceRecord(c, args, 3);
            status = member == 31 ? QTListTables(qt, ci, &list) : QTListProcedures(qt, ci, &list);
        }
        // Done before the status is checked, so the login is gone on failure as well.
        ClearedConnectRecord();
        if (c.Check(status)) {
            DASetList(c.instance, result, list);
            c.Raise(before + 1);
        } else if (list) {
            // A list that was begun before the failure reaches no script value and has to be freed
            // here.
            QTListFree(list);
        }
        break;
    }
    case 34:
        c.Evented(39, 40, result, [&] {
            // Up to three column and value pairs: pair i uses arguments 2i and 2i + 1. Pairs
            // without a column are passed over and the rest close up, so with the first and third
            // given, `count` is 2 and criteria[0] and criteria[1] are used.
            QTCriterion criteria[3] = {};
            char buffers[3][64];
            char* texts[3] = {};
            LONG count = 0;
            for (int i = 0; i < 3; i++) {
                LONG column = DAColumnOf(qt, c.instance, &args[2 * i]);
                if (column == 0)
                    continue;
                const char* text =
                    DAValueText(c.instance, &args[2 * i + 1], buffers[i], sizeof buffers[i], &texts[i]);
                QTCriterion& k = criteria[count++];
                k.column = column;
                k.value.type = QT_TEXT;
                // A missing value searches for null, not for an empty text.
                k.value.indicator = text ? QT_VALUE_PRESENT : QT_NULL_VALUE;
                k.value.v.p = const_cast<char*>(text ? text : "");
                k.value.length = text ? static_cast<LONG>(strlen(text)) : 0;
            }
            QTSTATUS status = QTLocateRow(qt, count, criteria);
            // The criteria point into these texts, so they are given back only after the search.
            for (char* t : texts)
                DAFreeText(c.instance, t);
            return status;
        });
        break;
    case 36:
        c.Evented(9, 10, result, [&] { return QTNextRow(qt); });
        break;
    case 37:
        c.Raise(43);
        if (c.Check(QTColumns(qt, &n)))
            c.Raise(44);
        else
            n = 0;
        DASetInteger(result, n);
        break;
    case 38:
        if (!c.Check(QTNumParameters(qt, &n)))
            n = 0;
        DASetInteger(result, n);
        break;
    case 40:
        c.Raise(45);
        // On failure the answer is -1, which keeps it apart from a result with 0 rows.
        if (c.Check(QTRows(qt, &n)))
            c.Raise(46);
        else
            n = -1;
        DASetLong(result, n);
        break;
    case 41: {
        // Some options act and some only answer. Read-only is turned on if supported, procedures
        // are merely tested for, 1024 to 1026 are True with no action, and 1027 turns automatic
        // commit on. Other values keep the preset False.
        LONG option = DALongOf(&args[0]);
        if (option == DB_READONLY)
            DASetBoolean(result, QTIsSupported(qt, &bits) == QT_SUCCESS && (bits & DB_READONLY) &&
                                     c.Check(QTSetReadOnly(qt, nullptr, 1)));
        else if (option == DB_PROCEDURES)
            DASetBoolean(result, QTIsSupported(qt, &bits) == QT_SUCCESS && (bits & DB_PROCEDURES));
        else if (option >= 1024 && option <= 1026)
            DASetBoolean(result, true);
        else if (option == 1027)
            DASetBoolean(result, c.Check(QTSetAutoCommit(qt, nullptr, 1)));
        break;
    }
    case 42:
        c.Evented(47, 48, result, [&] { return QTPrevRow(qt); });
        break;
    case 43:
        c.Raise(49);
        c.Raise(50);
        break;
    case 44:
        c.Evented(53, 54, result, [&] {
            QTValue value;
            LONG column = DAColumnOf(qt, c.instance, &args[0]);
            // The column's own type guides the conversion. Columns count from 1 and the array from
            // 0; a number outside the range gives type 0 and never reaches the array.
            LONG columnType = column >= 1 && column <= qt->columnCount ? qt->columns[column - 1].valueType : 0;
            // When no value can be made from the argument, the column is set to null.
            if (!DAToQueryValue(c.instance, &args[1], &value, scratch, sizeof scratch, &owned, columnType)) {
                value = QTValue{};
                value.indicator = QT_NULL_VALUE;
            }
            QTSTATUS status = QTSetValue(qt, column, &value);
            // `value` may point into the owned text, so it is released after the value has been
            // stored.
            DAFreeText(c.instance, owned);
            return status;
        });
        break;
    case 45:
        c.Evented(55, 56, result, [&] {
            LONG p = DAParameterOf(qt, c.instance, &args[0]);
            const char* text = DAValueText(c.instance, &args[1], scratch, sizeof scratch, &owned);
            // Values travel as text whatever the script type; a missing one is set as "".
            QTSTATUS status = QTSetParameterValue(qt, p, text ? text : "", 0);
            DAFreeText(c.instance, owned);
            return status;
        });
        break;
    case 46:
        c.Evented(57, 58, result, [&] { return QTTransactions(qt, DALongOf(&args[0])); });
        break;
    case 47:
        c.Evented(15, 16, result, [&] { return QTUpdateRow(qt, 0); });
        break;
    default:
        break;
    }
}

void Destroy(QTObject* qt)
{
    // The flag area is reached through the object's header, so it has to be freed before the
    // object is destroyed.
    QTAreaHeader* h = _lpQTAreaHeader(qt);
    if (h && h->clientData) {
        _QTMemFree(h->clientData);
        h->clientData = nullptr;
    }
    QTDestroy(qt);
}

// Gives Destroy the signature LifetimeMessage expects.
void DestroyObject(void* object) { Destroy(static_cast<QTObject*>(object)); }
// A DBMSColumn has a small segment of its own: it outlives the query object
// it was made for as long as the script holds it.
void FreeColumn(void* column)
{
    // Frees the whole segment, which holds the column and its area header; neither may be used
    // afterwards.
    QTAreaHeader* h = _lpQTAreaHeader(column);
    if (h)
        QTHeapFree(h->owner);
}

// The engine's delete, add-reference and release messages for an object whose
// count lives in its area header: true when `message` was one of them.
// `destroy` frees the object when it is deleted or its last reference goes.
bool LifetimeMessage(uint32_t message, QTAreaHeader* header, tag_AdtInstDesc* desc, void (*destroy)(void*))
{
    // After a true return the object may be gone and `header` with it, so the caller must stop
    // there. Clearing desc->object makes later messages for the same descriptor find no object.
    switch (message) {
    case RVICMSG_DELETE:
        destroy(desc->object);
        desc->object = nullptr;
        return true;
    case RVICMSG_ADDREF:
        header->refCount++;
        return true;
    case RVICMSG_RELEASE:
        // Two add-references need two releases, and the second one destroys the object. A release
        // at count 0 changes nothing, so the count cannot go below zero.
        if (header->refCount > 0 && --header->refCount == 0) {
            destroy(desc->object);
            desc->object = nullptr;
        }
        return true;
    default:
        return false;
    }
}

}  // namespace

// Creation comes first because no object exists yet; every other message needs a valid one.
// Lifetime messages are handled before the members, since they may destroy the object that `call`
// points to.
extern "C" uint16_t __stdcall DataAccessClassControl(RVsApiInstance* instance, uint32_t message, tag_AdtInstDesc* desc,
                                                     tag_AdtMsgParam param)
{
    if (!desc)
        return 0;
    if (message == RVICMSG_CREATE) {
        // Cleared at once, so that a creation that fails leaves the descriptor without an object.
        desc->object = nullptr;
        QTObject* qt = nullptr;
        if (QTCreate(static_cast<DWORD>(reinterpret_cast<uintptr_t>(instance)), nullptr, nullptr, &qt) != QT_SUCCESS)
            return 0;
        void* flags = QTALLOC(qt, DA_EVENT_FLAGS, QTK_OBJECT);
        // An object without its flag area is not handed out; it is destroyed again.
        if (!flags) {
            QTDestroy(qt);
            return 0;
        }
        _lpQTAreaHeader(qt)->clientData = flags;
        desc->object = qt;
        return 0;
    }
    QTObject* qt = static_cast<QTObject*>(desc->object);
    // Also catches messages that arrive after the object was deleted or its creation failed.
    if (!QTIsObject(qt))
        return 0;
    Call call = {instance, qt};
    if (LifetimeMessage(message, _lpQTAreaHeader(qt), desc, DestroyObject))
        return 0;
    switch (message) {
    case RVICMSG_GETPROP:
    case RVICMSG_SETPROP: {
        auto* prop = static_cast<tag_AdtMsgProp*>(param.record);
        if (!prop || !prop->value)
            break;
        if (message == RVICMSG_GETPROP)
            GetProperty(call, prop->memberId, prop->value);
        else
            SetProperty(call, prop->memberId, prop->value);
        break;
    }
    case RVICMSG_METHOD: {
        auto* method = static_cast<tag_AdtMsgMethod*>(param.record);
        if (method && method->values)
            Method(call, method->memberId, method->values);
        break;
    }
    case RVICMSG_EVENTADDED:
    case RVICMSG_EVENTREMOVED:
        // Ids beyond the flag area belong to no event of these classes.
        if (BYTE* flags = call.Flags(); flags && param.eventId < DA_EVENT_FLAGS) {
            // Just the attached bit is changed; other bits in the byte stay as they are.
            if (message == RVICMSG_EVENTADDED)
                flags[param.eventId] |= DA_EVENT_ATTACHED;
            else
                flags[param.eventId] &= static_cast<BYTE>(~DA_EVENT_ATTACHED);
        }
        break;
    default:
        break;
    }
    return 0;
}

// This and the next two entry points share the one handler, so a change to a member's number or
// behaviour there affects all four classes.
extern "C" uint16_t __stdcall ConnectionClassControl(RVsApiInstance* instance, uint32_t message, tag_AdtInstDesc* desc,
                                                     tag_AdtMsgParam param)
{
    return DataAccessClassControl(instance, message, desc, param);
}

extern "C" uint16_t __stdcall QueryClassControl(RVsApiInstance* instance, uint32_t message, tag_AdtInstDesc* desc,
                                                tag_AdtMsgParam param)
{
    return DataAccessClassControl(instance, message, desc, param);
}

extern "C" uint16_t __stdcall ResultSetClassControl(RVsApiInstance* instance, uint32_t message, tag_AdtInstDesc* desc,
                                                    tag_AdtMsgParam param)
{
    return DataAccessClassControl(instance, message, desc, param);
}

// DBMSColumn: a column description made for the query object the descriptor
// names at creation (with that object's client callback); its area header
// holds the engine instance.
extern "C" uint16_t __stdcall FieldObjectClassControl(RVsApiInstance* instance, uint32_t message,
                                                      tag_AdtInstDesc* desc, tag_AdtMsgParam param)
{
    if (!desc)
        return 0;
    if (message == RVICMSG_CREATE) {
        // At creation the descriptor brings in the query object; it is replaced by null before any
        // check, so a failure does not leave the query object posing as a column.
        QTObject* owner = static_cast<QTObject*>(desc->object);
        desc->object = nullptr;
        if (!QTIsObject(owner))
            return 0;
        QTHeapHeader* ownerSegment = _lpQTAreaHeader(owner)->owner;
        // The segment is sized for one column and its header and takes only the callback from the
        // owner's segment. Nothing of the column lies in the query object's memory.
        QTHeapHeader* seg = QTHeapCreate(ownerSegment->callback, ownerSegment->callbackData,
                                         sizeof(QTColumnInfo) + sizeof(QTAreaHeader), QTK_COLUMNS,
                                         __FILE__, __LINE__);
        auto* column = seg ? static_cast<QTColumnInfo*>(QTHeapMemAlloc(seg, sizeof(QTColumnInfo), QTK_COLUMNS,
                                                                         __FILE__, __LINE__))
                           : nullptr;
        if (!column)
            QTHeapFree(seg);
        if (column) {
            _lpQTAreaHeader(column)->clientData = instance;
            desc->object = column;
        }
        return 0;
    }
    auto* column = static_cast<QTColumnInfo*>(desc->object);
    // The header is looked up only for a pointer that passes the check, and a null header ends
    // every message below it.
    QTAreaHeader* header = column && VERIFY_DATAACCESS(column) ? _lpQTAreaHeader(column) : nullptr;
    if (!header)
        return 0;
    if (LifetimeMessage(message, header, desc, FreeColumn))
        return 0;
    switch (message) {
    case RVICMSG_GETPROP: {
        auto* prop = static_cast<tag_AdtMsgProp*>(param.record);
        if (!prop || !prop->value)
            break;
        switch (prop->memberId) {
        case 1000: DASetString(instance, prop->value, column->name); break;
        case 1001: DASetInteger(prop->value, column->valueType); break;
        case 1002: DASetInteger(prop->value, column->length); break;
        case 1003: DASetInteger(prop->value, column->conversionType); break;
        case 1004: DASetInteger(prop->value, 0); break;
        default: break;
        }
        break;
    }
    case RVICMSG_METHOD: {
        auto* method = static_cast<tag_AdtMsgMethod*>(param.record);
        if (method && method->values) {
            // Every method id is answered alike: a positive argument comes back unchanged and
            // others go up by one, so 5 gives 5, 0 gives 1 and -3 gives -2.
            LONG value = DALongOf(&method->values[1]);
            DASetInteger(&method->values[0], value > 0 ? value : value + 1);
        }
        break;
    }
    default:
        break;
    }
    return 0;
}
