// The data-access library's entry, library messages and the registration of
// its five classes and constants with the script engine.
#include "dainternal.h"

#include <vector>

namespace {

const GUID kNullGuid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// The initializers are not in step with the array index: the first takes 1 as its second argument
// and the second takes 0. Reordering them would shift identities between the slots of kClassIds,
// which is handed over whole with each class and each constant.
const GUID kGuids[5] = {RV_CLASS_GUID(0x17, 1), RV_CLASS_GUID(0x17, 0), RV_CLASS_GUID(0x17, 2),
                        RV_CLASS_GUID(0x17, 3), RV_CLASS_GUID(0x17, 4)};
// Entry 5 is no class's.
const GUID* const kClassIds[6] = {&kNullGuid, &kGuids[0], &kGuids[1], &kGuids[2], &kGuids[3], &kGuids[4]};

// Which of the four query classes register a member.
enum { DA = 1, CN = 2, QY = 4, RS = 8, ALL = DA | CN | QY | RS };

// One row serves several classes through the bits of `classes`. The id need not be unique across
// rows: DataSource and DataSourceName both carry 9, but their masks do not overlap, so DataAccess
// sees one name and Connection the other.
struct PropEntry {
    const char* name;
    uint32_t id;
    uint32_t type;
    unsigned classes;
};
const PropEntry kProps[] = {
    {"CurrentRow", 0, RVDECL_LONG, DA | RS},
    {"DisconnectTimeOut", 1, RVDECL_LONG, DA | CN},
    {"FetchBatchSize", 2, RVDECL_LONG, DA | RS},
    {"CacheLimit", 3, RVDECL_LONG, DA | RS},
    {"IsReadOnly", 4, RVDECL_VARIANT, DA | RS},
    {"IsAutoCommit", 5, RVDECL_VARIANT, DA | RS},
    {"SQL", 6, RVDECL_STRING, DA | QY},
    {"Connection", 7, RVDECL_OBJECT_OF(DA_CONNECTION), QY | RS},
    {"Query", 8, RVDECL_OBJECT_OF(DA_QUERY), RS},
    {"DataSource", 9, RVDECL_STRING, DA},
    {"DataSourceName", 9, RVDECL_STRING, CN},
    {"UserID", 10, RVDECL_STRING, DA | CN},
    {"Password", 11, RVDECL_STRING, DA | CN},
};

// Signatures: result, the object, then the parameters.
const uint32_t kNone[] = {RVDECL_NONE, RVDECL_SELF};
const uint32_t kVariant[] = {RVDECL_VARIANT, RVDECL_SELF};
const uint32_t kInteger[] = {RVDECL_INTEGER, RVDECL_SELF};
const uint32_t kLong[] = {RVDECL_LONG, RVDECL_SELF};
const uint32_t kVarInt[] = {RVDECL_VARIANT, RVDECL_SELF, 0x801};
const uint32_t kVarAny[] = {RVDECL_VARIANT, RVDECL_SELF, 0x0};
const uint32_t kVarOpt[] = {RVDECL_VARIANT, RVDECL_SELF, 0x80};
const uint32_t kVarCol[] = {RVDECL_VARIANT, RVDECL_SELF, 0x800};
const uint32_t kStrOptInt[] = {RVDECL_STRING, RVDECL_SELF, 0x881};
const uint32_t kIntCol[] = {RVDECL_INTEGER, RVDECL_SELF, 0x800};
const uint32_t kConnectTo[] = {RVDECL_VARIANT, RVDECL_SELF, 0x6, 0x86, 0x86, 0x86, 0x86};
// Twenty parameters, one 0x800 and nineteen 0x888, after the result and the object make 22
// entries. The array length is what fixes the parameter count, so adding or dropping an entry
// changes the method as registered.
const uint32_t kExecProcedure[] = {RVDECL_VARIANT, RVDECL_SELF, 0x800, 0x888, 0x888, 0x888, 0x888, 0x888, 0x888,
                                   0x888, 0x888, 0x888, 0x888, 0x888, 0x888, 0x888, 0x888, 0x888, 0x888,
                                   0x888, 0x888, 0x888};
const uint32_t kFieldExpected[] = {RVDECL_INTEGER, RVDECL_SELF, 0x800, 0x881};
const uint32_t kFieldId[] = {RVDECL_INTEGER, RVDECL_SELF, 0x806};
const uint32_t kStrCol[] = {RVDECL_STRING, RVDECL_SELF, 0x800};
const uint32_t kGetValue[] = {RVDECL_VARIANT, RVDECL_SELF, 0x800, 0x80};
const uint32_t kStrAny[] = {RVDECL_STRING, RVDECL_SELF, 0x0};
const uint32_t kVarOptLong[] = {RVDECL_VARIANT, RVDECL_SELF, 0x882};
const uint32_t kVarLong[] = {RVDECL_VARIANT, RVDECL_SELF, 0x802};
const uint32_t kVar3Opt[] = {RVDECL_VARIANT, RVDECL_SELF, 0x80, 0x80, 0x80};
const uint32_t kVar2Opt[] = {RVDECL_VARIANT, RVDECL_SELF, 0x80, 0x80};
const uint32_t kLocateRow[] = {RVDECL_VARIANT, RVDECL_SELF, 0x800, 0x800, 0x880, 0x880, 0x880, 0x880};
const uint32_t kOptions[] = {RVDECL_VARIANT, RVDECL_SELF, 0x802, 0x881};
const uint32_t kVar2[] = {RVDECL_VARIANT, RVDECL_SELF, 0x800, 0x800};
const uint32_t kSetParameter[] = {RVDECL_VARIANT, RVDECL_SELF, 0x800, 0x0};
const uint32_t kColumnNew[] = {RVDECL_INTEGER, RVDECL_SELF, 0x801};

// A row names a method, and two rows may share an id, such as Error and GetError with 16, which
// makes them two names for one operation as far as the id can tell.
struct MethodEntry {
    const char* name;
    uint32_t id;
    const uint32_t* signature;
    // Kept beside the pointer because the array length is lost once the signature decays to a
    // pointer.
    uint32_t entries; // of the signature
    unsigned classes;
};
// Counts the signature with sizeof, so `sig` has to be the name of an array; a pointer would
// compile and give a wrong count.
#define M(name, id, sig, classes) {name, id, sig, sizeof(sig) / sizeof(sig[0]), classes}
const MethodEntry kMethods[] = {
    M("New", 0, kNone, ALL),
    M("AddRow", 1, kVariant, DA | RS),
    M("Close", 2, kVarInt, DA | QY | RS),
    M("ConnectTo", 3, kConnectTo, DA | CN),
    M("DeleteRow", 4, kVarAny, DA | RS),
    M("Disconnect", 5, kVariant, DA | CN),
    M("ExecProcedure", 6, kExecProcedure, DA | RS),
    M("Execute", 7, kVarOpt, DA | RS),
    M("FieldExpectedDataType", 8, kFieldExpected, DA | RS),
    M("FieldID", 9, kFieldId, DA | RS),
    M("FieldInfo", 10, kVarCol, DA | RS),
    M("FieldName", 11, kStrCol, DA | RS),
    M("FieldNativeDataType", 12, kIntCol, DA | RS),
    M("FieldSize", 13, kIntCol, DA | RS),
    M("FirstRow", 14, kVariant, DA | RS),
    M("GetValue", 15, kGetValue, DA | RS),
    M("Error", 16, kInteger, ALL),
    M("GetError", 16, kInteger, ALL),
    M("ErrorMessage", 17, kStrOptInt, ALL),
    M("GetErrorMessage", 17, kStrOptInt, ALL),
    M("ExtendedErrorMessage", 18, kStrOptInt, ALL),
    M("GetExtendedErrorMessage", 18, kStrOptInt, ALL),
    M("GetParameter", 19, kVarCol, DA | RS),
    M("GetParameterName", 20, kVarInt, DA | RS),
    M("GetRegistrationInfo", 21, kStrAny, DA | CN | RS),
    M("HasRowChanged", 22, kVarOptLong, DA | RS),
    M("IsBeginOfData", 23, kVariant, DA | RS),
    M("IsEndOfData", 24, kVariant, DA | RS),
    M("IsConnected", 25, kVariant, DA | CN),
    M("IsResultSetAvailable", 26, kVariant, DA | RS),
    M("IsSupported", 27, kVarLong, DA | CN),
    M("IsTimedOut", 28, kVariant, DA | CN),
    M("LastRow", 29, kVariant, DA | RS),
    M("ListDataSources", 30, kVariant, DA | CN),
    M("ListTables", 31, kVar3Opt, DA | CN),
    M("ListFields", 32, kVar2Opt, DA | CN),
    M("ListProcedures", 33, kVar3Opt, DA | CN),
    M("LocateRow", 34, kLocateRow, DA | RS),
    M("NextRow", 36, kVariant, DA | RS),
    M("Columns", 37, kInteger, DA | RS),
    M("NumColumns", 37, kInteger, DA | RS),
    M("NumParameters", 38, kInteger, DA | RS),
    M("NumResultSets", 39, kLong, RS),
    M("Rows", 40, kLong, DA | RS),
    M("NumRows", 40, kLong, DA | RS),
    M("Options", 41, kOptions, DA | CN | RS),
    M("PrevRow", 42, kVariant, DA | RS),
    M("RefreshRow", 43, kVariant, DA | RS),
    M("SetValue", 44, kVar2, DA | RS),
    M("SetParameter", 45, kSetParameter, DA | RS),
    M("Transactions", 46, kVarInt, DA | RS),
    M("UpdateRow", 47, kVariant, DA | RS),
};
#undef M

// One table shared by the four query classes; several names share an id.
const struct {
    const char* name;
    // Aliases share an id and so share one flag byte per object: RowNew is 12 like AfterAddRow,
    // RowValidate 15 like BeforeUpdateRow, and CellValidate 54 like AfterSetValue. The highest id
    // is 62, the last that fits DA_EVENT_FLAGS (63 bytes, 0 to 62); a higher id needs that size
    // raised too.
    uint32_t id;
} kEvents[] = {
    {"BeforeTimeOut", 1}, {"AfterTimeOut", 2}, {"BeforeDisconnect", 3}, {"AfterDisconnect", 4},
    {"BeforeClose", 5}, {"AfterClose", 6}, {"BeforeConnect", 7}, {"AfterConnect", 8},
    {"BeforeConnectTo", 7}, {"AfterConnectTo", 8}, {"BeforeNextRow", 9}, {"AfterNextRow", 10},
    {"BeforeAddRow", 11}, {"AfterAddRow", 12}, {"BeforeDeleteRow", 13}, {"AfterDeleteRow", 14},
    {"BeforeUpdateRow", 15}, {"AfterUpdateRow", 16}, {"BeforeExecProcedure", 17}, {"AfterExecProcedure", 18},
    {"BeforeExecute", 19}, {"AfterExecute", 20}, {"BeforeFirstRow", 21}, {"AfterFirstRow", 22},
    {"BeforeGetParameter", 23}, {"AfterGetParameter", 24}, {"BeforeGetParameterName", 25},
    {"AfterGetParameterName", 26}, {"BeforeGetValue", 27}, {"AfterGetValue", 28}, {"BeforeLastRow", 29},
    {"AfterLastRow", 30}, {"BeforeListDataSources", 31}, {"AfterListDataSources", 32},
    {"BeforeListFields", 33}, {"AfterListFields", 34}, {"BeforeListProcedures", 35},
    {"AfterListProcedures", 36}, {"BeforeListTables", 37}, {"AfterListTables", 38}, {"BeforeLocateRow", 39},
    {"AfterLocateRow", 40}, {"BeforeNextRow", 9}, {"AfterNextRow", 10}, {"BeforeNumColumns", 43},
    {"AfterNumColumns", 44}, {"BeforeNumRows", 45}, {"AfterNumRows", 46}, {"BeforeColumns", 43},
    {"AfterColumns", 44}, {"BeforeRows", 45}, {"AfterRows", 46}, {"BeforePrevRow", 47}, {"AfterPrevRow", 48},
    {"BeforeRefreshRow", 49}, {"AfterRefreshRow", 50}, {"BeforeSetValue", 53}, {"AfterSetValue", 54},
    {"BeforeSetParameter", 55}, {"AfterSetParameter", 56}, {"BeforeTransactions", 57},
    {"AfterTransactions", 58}, {"BeforeSetSQL", 59}, {"AfterSetSQL", 60}, {"BeforeCurrentRow", 61},
    {"AfterCurrentRow", 62}, {"RowNew", 12}, {"RowSelect", 61}, {"CellValidate", 54}, {"RowValidate", 15},
    {"Execute", 20},
};
// Counts rows, aliases and repeated names included, not distinct ids. Adding or removing a row
// means changing this number as well.
static_assert(sizeof(kEvents) / sizeof(kEvents[0]) == 71, "71 events");

struct CONST_DEFINE {
    const char* name;
    int32_t value;
};
// Values are unique only within a group, if there: 3 is DB_CLOSE, DB_CANCEL, DB_LONG and
// SQL_DECIMAL. The DB_ and SQL_ type numbers are separate scales, with a date being 7 in one and 9
// in the other. DB_SYNCHRONOUS is 16392, that is 16384 + 8, so it contains the bit of
// DB_ASYNCHRONOUS and a test of bit 8 alone cannot tell them apart.
const CONST_DEFINE DATAACCESS_Const[] = {
    {"DB_CLOSE", 3}, {"DB_CANCEL", 3}, {"DB_COMMIT", 1}, {"DB_ROLLBACK", 2}, {"DB_CANCELADDROW", -1},
    {"DB_POSADDROW", -3}, {"DB_NORESULT", 0}, {"DB_ROWSUNKNOWN", -1}, {"DB_ROWSLIMITED", -2},
    {"DB_ASYNCHRONOUS", 8}, {"DB_SYNCHRONOUS", 16392}, {"DB_PROCEDURES", 4}, {"DB_CURSORS", 2},
    {"DB_READONLY", 1}, {"DB_CACHEENTIRE", 1024}, {"DB_CACHELIMIT", 1025}, {"DB_CACHENONE", 1026},
    {"DB_AUTOCOMMIT", 1027}, {"DB_OVERRIDE", 1028}, {"DB_LASTERROR", 0}, {"DB_UNDEFINED", 0}, {"DB_CHAR", 1},
    {"DB_SHORT", 2}, {"DB_LONG", 3}, {"DB_DOUBLE", 4}, {"DB_DATE", 7}, {"DB_TIME", 9}, {"DB_BINARY", 5},
    {"DB_BOOL", 6}, {"DB_BOOLEAN", 6}, {"DB_DATETIME", 8}, {"SQL_CHAR", 1}, {"SQL_NUMERIC", 2},
    {"SQL_DECIMAL", 3}, {"SQL_INTEGER", 4}, {"SQL_SMALLINT", 5}, {"SQL_FLOAT", 6}, {"SQL_REAL", 7},
    {"SQL_DOUBLE", 8}, {"SQL_DATE", 9}, {"SQL_TIME", 10}, {"SQL_TIMESTAMP", 11}, {"SQL_VARCHAR", 12},
    {"SQL_LONGVARCHAR", -1}, {"SQL_BINARY", -2}, {"SQL_VARBINARY", -3}, {"SQL_LONGVARBINARY", -4},
    {"SQL_BIGINT", -5}, {"SQL_TINYINT", -6}, {"SQL_BIT", -7}, {"DBstsSUCCESS", 500}, {"DBstsFAIL", 501},
    {"DBstsMEMF", 540}, {"DBstsNCON", 541}, {"DBstsCCON", 542}, {"DBstsNOEX", 543}, {"DBstsINVR", 544},
    {"DBstsCARR", 545}, {"DBstsNODA", 546}, {"DBstsEOFD", 547}, {"DBstsINVC", 548}, {"DBstsNCOL", 549},
    {"DBstsUNIM", 550}, {"DBstsBADP", 600}, {"DBstsNODM", 601}, {"DBstsLIBM", 602}, {"DBstsBADS", 603},
    {"DBstsSNFD", 604}, {"DBstsINTR", 605}, {"DBstsACCS", 606}, {"DBstsTYPE", 607}, {"DBstsENTR", 608},
    {"DBstsDSTY", 609}, {"DBstsDRVN", 610}, {"DBstsFITY", 611}, {"DBstsFILT", 612}, {"DBstsINST", 613},
    {"DBstsNODR", 614}, {"DBstsNAUT", 630}, {"DBstsNOSV", 615}, {"DBstsNAPE", 616}, {"DBstsSVRQ", 617},
    {"DBstsTMPL", 618}, {"DBstsBROW", 619}, {"DBstsCANF", 620}, {"DBstsCNVR", 621}, {"DBstsCNVD", 622},
    {"DBstsODBC", 720}, {"DBstsHSTMT", 721}, {"DBstsSQLP", 722}, {"DBstsINTE", 623}, {"DBstsUPDB", 624},
    {"DBstsNUNQ", 625}, {"DBstsRDON", 626}, {"DBstsRCHG", 629}, {"DBstsRUNC", 627}, {"DBstsCXIN", 628},
    {"DBstsAHVR", 631}, {"DBstsCPAR", 632},
};
static_assert(sizeof(DATAACCESS_Const) / sizeof(DATAACCESS_Const[0]) == 99, "99 constants");

// The static descriptors of one class; built once, never freed, so the
// names stay valid for the engine whatever it keeps.
struct ClassTables {
    // The record holds raw pointers into these three vectors, so they must not grow or be
    // reassigned once the record has been filled.
    std::vector<tag_AdtPropDescr> props;
    std::vector<tag_AdtMethodDescr> methods;
    std::vector<tag_AdtEventDescr> events;
    // Registration passes the address of the inner `v2` part. What Fill does not set stays zero
    // from the static initialization in Tables.
    tag_RVIClassRegDescV3 record;
};

// Fill copies this table with a literal count of 5, so a new row is not registered until that
// count is raised.
const tag_AdtPropDescr kColumnProps[] = {
    {"Name", 1000, RVDECL_STRING, 0}, {"DataType", 1001, RVDECL_INTEGER, 0}, {"Size", 1002, RVDECL_INTEGER, 0},
    {"ExpectedDataType", 1003, RVDECL_INTEGER, 0}, {"Value", 1004, RVDECL_INTEGER, 0},
};
// The 2 in the method kind is typed by hand and has to follow kColumnNew: three entries less the
// result. For the query classes Fill computes the same figure.
const tag_AdtMethodDescr kColumnMethods[] = {{"New", 2000, kColumnNew, 0, RV_METHOD_KIND(0, 2), 0}};

// Builds one class's descriptor lists from the shared tables and then its record. It appends to
// the vectors, so `t` must come in empty, and a class must be filled only once.
void Fill(ClassTables& t, const char* name, uint16_t number, unsigned mask)
{
    // A zero mask matches no row of the shared tables; it marks DBMSColumn, which has its own
    // short lists and no events.
    if (mask) {
        for (const PropEntry& p : kProps)
            if (p.classes & mask)
                t.props.push_back({p.name, p.id, p.type, 0});
        // The kind takes the entry count without the result, so the object is still counted: New
        // has 2 entries and gives 1, ConnectTo has 7 and gives 6.
        for (const MethodEntry& m : kMethods)
            if (m.classes & mask)
                t.methods.push_back({m.name, m.id, m.signature, 0, RV_METHOD_KIND(0, m.entries - 1), 0});
        // Events have no class mask, so Connection, for example, also registers the row events.
        for (const auto& e : kEvents)
            t.events.push_back({e.name, e.id, {0}});
    } else {
        t.props.assign(kColumnProps, kColumnProps + 5);
        t.methods.assign(kColumnMethods, kColumnMethods + 1);
    }
    // The pointers below are taken only after the lists are complete, because a later push_back
    // could move the storage and leave them dangling.
    tag_RVIClassRegDesc& r = t.record.v2;
    r.version = 3;
    r.className = name;
    r.classNo = number;
    r.hundred = 100;
    r.propCount = static_cast<uint16_t>(t.props.size());
    r.props = t.props.data();
    r.methodCount = static_cast<uint16_t>(t.methods.size());
    r.methods = t.methods.data();
    r.eventCount = static_cast<uint16_t>(t.events.size());
    // DBMSColumn has no events, so its count is 0 and the pointer is explicitly null.
    r.events = t.events.empty() ? nullptr : t.events.data();
}

struct ClassEntry {
    const char* name;
    uint16_t number;
    unsigned mask;
    const char* proc;
    // Must agree with the ordinal cases in RvxMsgProc, which answer with the procedure's address;
    // a mismatch would drive a class with another class's control procedure.
    uint16_t ordinal;
};
// The position here is the index into Tables, not the class number: DataAccess sits at index 0
// with number 1, and DBMSColumn at index 4 with number 0.
const ClassEntry kClasses[] = {
    {"DataAccess", DA_DATAACCESS, DA, "DataAccessClassControl", 3},
    {"Connection", DA_CONNECTION, CN, "ConnectionClassControl", 5},
    {"Query", DA_QUERY, QY, "QueryClassControl", 6},
    {"ResultSet", DA_RESULTSET, RS, "ResultSetClassControl", 7},
    {"DBMSColumn", DA_COLUMN, 0, "FieldObjectClassControl", 4},
};

ClassTables* Tables()
{
    static ClassTables tables[5] = {};
    // Guards against a second fill, which would append every descriptor again and could move
    // arrays whose addresses were already given to the engine.
    static bool filled = false;
    if (!filled) {
        for (int i = 0; i < 5; i++)
            Fill(tables[i], kClasses[i].name, kClasses[i].number, kClasses[i].mask);
        filled = true;
    }
    return tables;
}

// 17 ("already registered") counts as success.
bool Registered(uint16_t status) { return status == 0 || status == 17; }

}  // namespace

// Registers the classes first, then the constants, and stops at the first real failure. Nothing
// already registered is withdrawn; on a repeated call those items may answer 17, which lets the
// loop pass over them and go on.
uint16_t DARegister(RVsApiInstance* instance, RVsModule module)
{
    // Without an instance or its services there is nothing to register with; the answer is 1,
    // nonzero like an engine failure.
    if (!instance || !instance->services)
        return 1;
    RVsApiServices* services = instance->services;
    ClassTables* tables = Tables();
    uint16_t status = 0;
    for (int i = 0; i < 5; i++) {
        status = services->ops->RegisterClass(services, instance, RVREGNAME_EXPORT, "*RVXODBC", kClasses[i].proc,
                                              kClasses[i].ordinal, kClassIds, &tables[i].record.v2, 0, module);
        if (!Registered(status))
            return status;
    }
    // Iterating by reference matters, since `&c.value` then points into the static table and stays
    // valid after the call; a copy would give the address of a loop variable.
    for (const CONST_DEFINE& c : DATAACCESS_Const) {
        status = services->ops->RegisterConstant(services, instance, RVREGNAME_EXPORT, c.name, 1, 1, &c.value,
                                                 kClassIds, module);
        if (!Registered(status))
            return status;
    }
    // A literal 0, because `status` may still hold 17 from the last registration and callers take
    // any nonzero answer as failure.
    return 0;
}

// The meaning of both arguments depends on the message: `arg1` is an entry to fill for the version
// message and an instance for initialization, while `arg2` is the module there and an ordinal when
// a procedure is asked for.
extern "C" int32_t __stdcall RvxMsgProc(uint32_t message, uintptr_t arg1, uintptr_t arg2)
{
    switch (message) {
    case RVXMSG_QUERY:
        return arg1 == 8 ? 1 : 0;
    case RVXMSG_VERSION:
        if (arg1)
            reinterpret_cast<RVsLibEntry*>(arg1)->version = RV_INTERFACE_VERSION;
        return 0;
    case RVXMSG_INITIALIZE:
        return DARegister(reinterpret_cast<RVsApiInstance*>(arg1), reinterpret_cast<RVsModule>(arg2));
    // The descriptor tables are kept, still marked as filled, so a later initialization in the
    // same process reuses them.
    case RVXMSG_TERMINATE:
        return 0;
    case RVXMSG_GETPROC:
        // The ordinal of each control procedure gives that procedure, so that
        // DBMSColumn is never driven by the query classes' control.
        switch (arg2) {
        // The address travels in the int32_t result, which holds it whole only where pointers are
        // 32 bits wide.
        case 3: return static_cast<int32_t>(reinterpret_cast<uintptr_t>(&DataAccessClassControl));
        case 4: return static_cast<int32_t>(reinterpret_cast<uintptr_t>(&FieldObjectClassControl));
        case 5: return static_cast<int32_t>(reinterpret_cast<uintptr_t>(&ConnectionClassControl));
        case 6: return static_cast<int32_t>(reinterpret_cast<uintptr_t>(&QueryClassControl));
        case 7: return static_cast<int32_t>(reinterpret_cast<uintptr_t>(&ResultSetClassControl));
        // An ordinal outside 3 to 7 gets 1, which is not a procedure address.
        default: return 1;
        }
    case RVXMSG_FIRSTCLASS:
        return 1;
    default:
        return -1;
    }
}

// Hands the caller the version and the message procedure, through which registration and procedure
// lookup then run. Only these two fields are written, and a null entry is returned as null.
extern "C" RVsLibEntry* __stdcall MainEntryPoint(RVsLibEntry* entry, uint32_t)
{
    if (entry) {
        entry->version = RV_INTERFACE_VERSION;
        entry->msgProc = RvxMsgProc;
    }
    return entry;
}
