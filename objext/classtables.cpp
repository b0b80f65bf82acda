// Registration tables of the sixteen classes: for each, its properties, its
// methods with their signatures and its constants, in registration order. A
// member's id is the string id of its name; so is a constant's.
#include "registration.h"

namespace objext {
namespace {

// Describes, as constant data, what each of the sixteen classes offers: its properties, methods
// and named constants. The data is linked by pointers: a signature array lists a method's types, a
// method row points at its signature, and the class tables at the end point at the row arrays and
// give their lengths. Classes refer to one another by number, so RVDECL_OBJECT_OF(4) in the
// database section means OmbraDocument. Nothing here runs, and the arrays are static, so the
// pointers stay valid for the whole program. A new method needs a signature, a row and a higher
// count in its class table.
const uint32_t RO = RVPROP_READONLY;

// OmbraSession (class 1)
const uint32_t kSessionNewSession[] = {RVDECL_OBJECT_OF(1), RVDECL_SELF};
// The first two slots are fixed in every signature: the return type, then RVDECL_SELF for the
// object the call is made on. Declared arguments follow. RVDECL_NONE in the first slot marks a
// method without a result.
const uint32_t kSessionClose[] = {RVDECL_NONE, RVDECL_SELF};
// The count in the matching method row includes self: RVDECL_SELF, a string and a variant make 3,
// the number given to RV_METHOD_KIND for id 1203. The compiler does not compare the two, so they
// must be changed together.
const uint32_t kSessionSetEnvironmentVar[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING, ARG_VARIANT};
// Takes the same argument as the string form that follows; only the return slot differs, which is
// why ids 1204 and 1205 need separate arrays.
const uint32_t kSessionGetEnvironmentValue[] = {RVDECL_VARIANT, RVDECL_SELF, ARG_STRING};
const uint32_t kSessionGetEnvironmentString[] = {RVDECL_STRING, RVDECL_SELF, ARG_STRING};
// ARG_OBJECT takes a class number, here 4 for OmbraDocument. Renumbering a class would mean
// changing each such reference as well as its class table.
const uint32_t kSessionUpdateProcessedDoc[] = {RVDECL_NONE, RVDECL_SELF, ARG_OBJECT(4)};
// A property row holds a null first field, then the id, the type and the access flag. All eleven
// rows here carry RO. The methods continue at id 1201, directly after the last property, so a new
// property cannot simply take the next number.
const tag_AdtPropDescr kSessionProps[] = {
    {nullptr, 1190, RVDECL_STRING, RO}, // UserName
    {nullptr, 1191, RVDECL_STRING, RO}, // Platform
    {nullptr, 1192, RVDECL_OBJECT_OF(2), RO}, // CurrentDatabase
    {nullptr, 1193, RVDECL_VARIANT, RO}, // CurrentAgent
    {nullptr, 1194, RVDECL_VARIANT, RO}, // LastRun
    {nullptr, 1195, RVDECL_STRING, RO}, // EffectiveUserName
    {nullptr, 1196, RVDECL_VARIANT, RO}, // IsOnServer
    {nullptr, 1197, RVDECL_LONG, RO}, // LastExitStatus
    {nullptr, 1198, RVDECL_VARIANT, RO}, // AddressBooks
    {nullptr, 1199, RVDECL_OBJECT_OF(4), RO}, // SavedData
    {nullptr, 1200, RVDECL_STRING, RO}, // OmbraVersion
};
// The constructor is the first row in every class that has one, and its signature returns the
// class itself, here RVDECL_OBJECT_OF(1). RV_METHOD_KIND receives the kind of call and the
// argument count.
const tag_AdtMethodDescr kSessionMethods[] = {
    {nullptr, 1201, kSessionNewSession, 0, RV_METHOD_KIND(RVMETHOD_CONSTRUCTOR, 1), 0},
    {nullptr, 1202, kSessionClose, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1203, kSessionSetEnvironmentVar, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1204, kSessionGetEnvironmentValue, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1205, kSessionGetEnvironmentString, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1206, kSessionUpdateProcessedDoc, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
};

// OmbraDatabase (class 2)
const uint32_t kDatabaseNew[] = {RVDECL_OBJECT_OF(2), RVDECL_SELF, ARG_STRING, ARG_STRING};
// Takes the same two strings as the constructor but declares a variant result, where the
// constructor returns an object of class 2.
const uint32_t kDatabaseOpen[] = {RVDECL_VARIANT, RVDECL_SELF, ARG_STRING, ARG_STRING};
// The third argument is an OmbraDateTime, class 8. With self the count is 4, as row 1032 states.
// The result is an integer, not the variant that Open declares.
const uint32_t kDatabaseOpenIfModified[] = {RVDECL_INTEGER, RVDECL_SELF, ARG_STRING, ARG_STRING, ARG_OBJECT(8)};
const uint32_t kDatabaseClose[] = {RVDECL_NONE, RVDECL_SELF};
const uint32_t kDatabaseOpenMail[] = {RVDECL_NONE, RVDECL_SELF};
// Create declares no result, so a script has nothing to assign from it. The copy, template and
// replica calls each return an OmbraDatabase.
const uint32_t kDatabaseCreate[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING, ARG_STRING, ARG_INTEGER};
const uint32_t kDatabaseCreateCopy[] = {RVDECL_OBJECT_OF(2), RVDECL_SELF, ARG_STRING, ARG_STRING};
const uint32_t kDatabaseCreateFromTemplate[] = {RVDECL_OBJECT_OF(2), RVDECL_SELF, ARG_STRING, ARG_STRING, ARG_INTEGER};
const uint32_t kDatabaseCreateReplica[] = {RVDECL_OBJECT_OF(2), RVDECL_SELF, ARG_STRING, ARG_STRING};
// The four search calls return class 11, a class without a constructor, so a script obtains a
// collection from a call or a property and not by creating one.
const uint32_t kDatabaseFTSearch[] = {RVDECL_OBJECT_OF(11), RVDECL_SELF, ARG_STRING, ARG_INTEGER};
const uint32_t kDatabaseUnprocessedFTSearch[] = {RVDECL_OBJECT_OF(11), RVDECL_SELF, ARG_STRING, ARG_INTEGER};
// Puts an OmbraDateTime between the string and the integer that FTSearch takes, which raises the
// count from 3 to 4. The array order is the argument order, so moving an entry changes the call
// for every script.
const uint32_t kDatabaseSearch[] = {RVDECL_OBJECT_OF(11), RVDECL_SELF, ARG_STRING, ARG_OBJECT(8), ARG_INTEGER};
const uint32_t kDatabaseUnprocessedSearch[] = {RVDECL_OBJECT_OF(11), RVDECL_SELF, ARG_STRING, ARG_OBJECT(8), ARG_INTEGER};
const uint32_t kDatabaseUpdateFTIndex[] = {RVDECL_NONE, RVDECL_SELF, ARG_INTEGER};
const uint32_t kDatabaseRemove[] = {RVDECL_NONE, RVDECL_SELF};
const uint32_t kDatabaseGetDocumentByID[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_STRING};
const uint32_t kDatabaseGetDocumentByUNID[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_STRING};
// The ACLLEVEL constants of this class, 0 to 6, fit the integer argument, and QueryAccess returns
// the same type.
const uint32_t kDatabaseGrantAccess[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING, ARG_INTEGER};
const uint32_t kDatabaseQueryAccess[] = {RVDECL_INTEGER, RVDECL_SELF, ARG_STRING};
const uint32_t kDatabaseRevokeAccess[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING};
const uint32_t kDatabaseGetView[] = {RVDECL_OBJECT_OF(3), RVDECL_SELF, ARG_STRING};
const uint32_t kDatabaseReplicate[] = {RVDECL_VARIANT, RVDECL_SELF, ARG_STRING};
const uint32_t kDatabaseCompact[] = {RVDECL_LONG, RVDECL_SELF};
// Title and Categories carry 0 instead of RO and so can be set; the other rows are read-only. The
// ids jump from 1018 to 1047 because 1019 to 1025 belong to the constants and 1026 to 1046 to the
// methods of this class.
const tag_AdtPropDescr kDatabaseProps[] = {
    {nullptr, 1000, RVDECL_VARIANT, RO}, // IsFTIndexed
    {nullptr, 1001, RVDECL_STRING, 0}, // Title
    {nullptr, 1002, RVDECL_VARIANT, 0}, // Categories
    {nullptr, 1003, RVDECL_STRING, RO}, // TemplateName
    {nullptr, 1004, RVDECL_STRING, RO}, // DesignTemplateName
    {nullptr, 1005, RVDECL_STRING, RO}, // FileName
    {nullptr, 1006, RVDECL_STRING, RO}, // FilePath
    {nullptr, 1007, RVDECL_VARIANT, RO}, // LastModified
    {nullptr, 1008, RVDECL_VARIANT, RO}, // Managers
    {nullptr, 1009, RVDECL_VARIANT, RO}, // IsOpen
    {nullptr, 1010, RVDECL_VARIANT, RO}, // Views
    {nullptr, 1011, RVDECL_VARIANT, RO}, // Agents
    {nullptr, 1012, RVDECL_STRING, RO}, // ReplicaID
    {nullptr, 1013, RVDECL_OBJECT_OF(1), RO}, // Parent
    {nullptr, 1014, RVDECL_VARIANT, RO}, // LastIndexed
    {nullptr, 1015, RVDECL_VARIANT, RO}, // IsPublicAddressBook
    {nullptr, 1016, RVDECL_VARIANT, RO}, // IsPrivateAddressBook
    {nullptr, 1017, RVDECL_OBJECT_OF(13), RO}, // ACL
    {nullptr, 1018, RVDECL_VARIANT, RO}, // Created
    {nullptr, 1047, RVDECL_OBJECT_OF(11), RO}, // AllDocuments
    {nullptr, 1048, RVDECL_OBJECT_OF(11), RO}, // UnprocessedDocuments
    {nullptr, 1501, RVDECL_STRING, RO}, // Server
    {nullptr, 1502, RVDECL_INTEGER, RO}, // CurrentAccessLevel
    {nullptr, 1503, RVDECL_DOUBLE, RO}, // Size
};
// Rows stand in registration order, not id order: constructor 1042 leads, followed by 1026, 1032
// and 1045. A lookup by id has to scan the table, since a binary search needs sorted ids.
const tag_AdtMethodDescr kDatabaseMethods[] = {
    {nullptr, 1042, kDatabaseNew, 0, RV_METHOD_KIND(RVMETHOD_CONSTRUCTOR, 3), 0},
    {nullptr, 1026, kDatabaseOpen, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1032, kDatabaseOpenIfModified, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 4), 0},
    {nullptr, 1045, kDatabaseClose, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1033, kDatabaseOpenMail, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1034, kDatabaseCreate, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 4), 0},
    {nullptr, 1031, kDatabaseCreateCopy, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1043, kDatabaseCreateFromTemplate, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 4), 0},
    {nullptr, 1044, kDatabaseCreateReplica, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1027, kDatabaseFTSearch, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1029, kDatabaseUnprocessedFTSearch, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1028, kDatabaseSearch, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 4), 0},
    {nullptr, 1030, kDatabaseUnprocessedSearch, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 4), 0},
    {nullptr, 1035, kDatabaseUpdateFTIndex, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1036, kDatabaseRemove, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1037, kDatabaseGetDocumentByID, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1038, kDatabaseGetDocumentByUNID, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1039, kDatabaseGrantAccess, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1040, kDatabaseQueryAccess, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1041, kDatabaseRevokeAccess, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1046, kDatabaseGetView, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1049, kDatabaseReplicate, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1500, kDatabaseCompact, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
};
// Each row pairs the string id of a name with the value the name stands for. In this table the
// value is the id minus 1019, so 1025 gives 6, but other constant tables do not keep that
// distance, so both numbers are written out.
const ConstantDef kDatabaseConstants[] = {
    {1019, 0}, // ACLLEVEL_NOACCESS
    {1020, 1}, // ACLLEVEL_DEPOSITOR
    {1021, 2}, // ACLLEVEL_READER
    {1022, 3}, // ACLLEVEL_AUTHOR
    {1023, 4}, // ACLLEVEL_EDITOR
    {1024, 5}, // ACLLEVEL_DESIGNER
    {1025, 6}, // ACLLEVEL_MANAGER
};

// OmbraView (class 3)
const uint32_t kViewGetFirstDocument[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF};
const uint32_t kViewGetLastDocument[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF};
// The next, previous, sibling, parent and child calls take a document besides self, so the caller
// supplies the starting point each time and the count is 2. First and last need none and count 1.
const uint32_t kViewGetNextDocument[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_OBJECT(4)};
const uint32_t kViewGetPrevDocument[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_OBJECT(4)};
const uint32_t kViewGetNextSibling[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_OBJECT(4)};
const uint32_t kViewGetPrevSibling[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_OBJECT(4)};
const uint32_t kViewGetParentDocument[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_OBJECT(4)};
const uint32_t kViewGetChild[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_OBJECT(4)};
// The position is a LONG, as in the collection's GetNthDocument, so it can pass 32767. The class
// control stores an INTEGER argument in an int16_t, which could not.
const uint32_t kViewGetNthDocument[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_LONG};
// A variant leaves the type of the key open, so the method itself must look at what it was given.
const uint32_t kViewGetDocumentByKey[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_VARIANT};
// Has the same arguments as the database's FTSearch but returns a long, not a document collection,
// so the two signatures are not interchangeable.
const uint32_t kViewFTSearch[] = {RVDECL_LONG, RVDECL_SELF, ARG_STRING, ARG_INTEGER};
const uint32_t kViewRefresh[] = {RVDECL_NONE, RVDECL_SELF};
const uint32_t kViewRemove[] = {RVDECL_NONE, RVDECL_SELF};
const uint32_t kViewClear[] = {RVDECL_NONE, RVDECL_SELF};
// All eight rows are read-only. Parent is typed as class 2, the database, while Columns is a plain
// variant although columns have a class of their own, 15.
const tag_AdtPropDescr kViewProps[] = {
    {nullptr, 1280, RVDECL_STRING, RO}, // Name
    {nullptr, 1281, RVDECL_VARIANT, RO}, // LastModified
    {nullptr, 1282, RVDECL_VARIANT, RO}, // Created
    {nullptr, 1283, RVDECL_STRING, RO}, // UniversalID
    {nullptr, 1284, RVDECL_OBJECT_OF(2), RO}, // Parent
    {nullptr, 1285, RVDECL_VARIANT, RO}, // IsDefaultView
    {nullptr, 1286, RVDECL_VARIANT, RO}, // Columns
    {nullptr, 1287, RVDECL_VARIANT, RO}, // IsDragDrop
};
// There is no constructor row, in step with the class control, which makes nothing for a view; a
// script gets one from calls such as the database's GetView. Row order departs from id order here
// too: 1301 is the seventh row, and 1292 follows 1295.
const tag_AdtMethodDescr kViewMethods[] = {
    {nullptr, 1288, kViewGetFirstDocument, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1289, kViewGetLastDocument, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1290, kViewGetNextDocument, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1291, kViewGetPrevDocument, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1293, kViewGetNextSibling, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1294, kViewGetPrevSibling, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1301, kViewGetParentDocument, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1295, kViewGetChild, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1292, kViewGetNthDocument, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1296, kViewGetDocumentByKey, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1297, kViewFTSearch, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1298, kViewRefresh, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1299, kViewRemove, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1300, kViewClear, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
};

// OmbraDocument (class 4)
const uint32_t kNoteNew[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_OBJECT(2)};
const uint32_t kNoteGetFirstItem[] = {RVDECL_OBJECT_OF(5), RVDECL_SELF, ARG_STRING};
// Takes the item itself rather than a name, so a walk over items passes each result into the next
// call.
const uint32_t kNoteGetNextItem[] = {RVDECL_OBJECT_OF(5), RVDECL_SELF, ARG_OBJECT(5)};
const uint32_t kNoteCopyItem[] = {RVDECL_OBJECT_OF(5), RVDECL_SELF, ARG_OBJECT(5), ARG_STRING};
const uint32_t kNoteRemoveItem[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING};
const uint32_t kNoteHasItem[] = {RVDECL_INTEGER, RVDECL_SELF, ARG_STRING};
// This Remove takes an integer and returns one, while the Remove methods of the other classes take
// nothing and return nothing. The shared name does not mean a shared signature.
const uint32_t kNoteRemove[] = {RVDECL_INTEGER, RVDECL_SELF, ARG_INTEGER};
const uint32_t kNoteSave[] = {RVDECL_INTEGER, RVDECL_SELF, ARG_INTEGER, ARG_INTEGER};
const uint32_t kNoteGetItemValue[] = {RVDECL_VARIANT, RVDECL_SELF, ARG_STRING};
const uint32_t kNoteAppendItemValue[] = {RVDECL_OBJECT_OF(5), RVDECL_SELF, ARG_STRING, ARG_VARIANT};
// Has exactly the shape of AppendItemValue: a name, a variant and a returned item. The signatures
// do not tell the two apart; the ids 1174 and 1175 do. Each method row still points at an array of
// its own.
const uint32_t kNoteReplaceItemValue[] = {RVDECL_OBJECT_OF(5), RVDECL_SELF, ARG_STRING, ARG_VARIANT};
const uint32_t kNoteCopyToDatabase[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_OBJECT(2)};
const uint32_t kNoteSign[] = {RVDECL_NONE, RVDECL_SELF};
const uint32_t kNoteCreateReplyMessage[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_INTEGER};
// An optional argument still counts: self, the integer and the optional variant give 3 in row
// 1180. The method has to cope with a call that leaves the last one out.
const uint32_t kNoteSend[] = {RVDECL_NONE, RVDECL_SELF, ARG_INTEGER, ARG_OPTIONAL_VARIANT};
const uint32_t kNoteEncrypt[] = {RVDECL_NONE, RVDECL_SELF};
const uint32_t kNoteMakeResponse[] = {RVDECL_NONE, RVDECL_SELF, ARG_OBJECT(4)};
const uint32_t kNotePutInFolder[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING};
const uint32_t kNoteRemoveFromFolder[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING};
// Asks for an OmbraRichTextItem, class 6; the other item arguments of this class are declared as
// 5.
const uint32_t kNoteRenderToRTItem[] = {RVDECL_VARIANT, RVDECL_SELF, ARG_OBJECT(6)};
const uint32_t kNoteValidate[] = {RVDECL_VARIANT, RVDECL_SELF, ARG_INTEGER, ARG_INTEGER};
// Four rows can be set: EncryptOnSend, SignOnSend, SaveMessageOnSend and EncryptionKeys. The ids
// run from 1140 to 1164 without a gap and the constructor takes 1165, so a further property needs
// an id from elsewhere.
const tag_AdtPropDescr kNoteProps[] = {
    {nullptr, 1140, RVDECL_VARIANT, RO}, // IsSigned
    {nullptr, 1141, RVDECL_VARIANT, RO}, // LastModified
    {nullptr, 1142, RVDECL_VARIANT, RO}, // LastAccessed
    {nullptr, 1143, RVDECL_VARIANT, RO}, // Created
    {nullptr, 1144, RVDECL_VARIANT, RO}, // IsResponse
    {nullptr, 1145, RVDECL_INTEGER, RO}, // FTSearchScore
    {nullptr, 1146, RVDECL_VARIANT, RO}, // IsNewNote
    {nullptr, 1147, RVDECL_VARIANT, RO}, // Authors
    {nullptr, 1148, RVDECL_STRING, RO}, // NoteID
    {nullptr, 1149, RVDECL_STRING, RO}, // UniversalID
    {nullptr, 1150, RVDECL_VARIANT, RO}, // Items
    {nullptr, 1151, RVDECL_VARIANT, RO}, // HasEmbedded
    {nullptr, 1152, RVDECL_OBJECT_OF(2), RO}, // ParentDatabase
    {nullptr, 1153, RVDECL_OBJECT_OF(3), RO}, // ParentView
    {nullptr, 1154, RVDECL_STRING, RO}, // ParentDocumentUNID
    {nullptr, 1155, RVDECL_VARIANT, 0}, // EncryptOnSend
    {nullptr, 1156, RVDECL_VARIANT, 0}, // SignOnSend
    {nullptr, 1157, RVDECL_VARIANT, 0}, // SaveMessageOnSend
    {nullptr, 1158, RVDECL_STRING, RO}, // Signer
    {nullptr, 1159, RVDECL_STRING, RO}, // Verifier
    {nullptr, 1160, RVDECL_VARIANT, RO}, // EmbeddedObjects
    {nullptr, 1161, RVDECL_VARIANT, 0}, // EncryptionKeys
    {nullptr, 1162, RVDECL_VARIANT, RO}, // SentByAgent
    {nullptr, 1163, RVDECL_LONG, RO}, // Size
    {nullptr, 1164, RVDECL_VARIANT, RO}, // ColumnValues
};
// Mostly in id order, but 1178 stands between 1185 and 1186. Ids are unique across all sixteen
// classes, even where a name such as Remove repeats, so a new row must avoid the ids of every
// other table and not just this one.
const tag_AdtMethodDescr kNoteMethods[] = {
    {nullptr, 1165, kNoteNew, 0, RV_METHOD_KIND(RVMETHOD_CONSTRUCTOR, 2), 0},
    {nullptr, 1166, kNoteGetFirstItem, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1167, kNoteGetNextItem, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1168, kNoteCopyItem, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1169, kNoteRemoveItem, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1170, kNoteHasItem, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1171, kNoteRemove, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1172, kNoteSave, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1173, kNoteGetItemValue, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1174, kNoteAppendItemValue, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1175, kNoteReplaceItemValue, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1176, kNoteCopyToDatabase, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1177, kNoteSign, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1179, kNoteCreateReplyMessage, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1180, kNoteSend, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1182, kNoteEncrypt, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1183, kNoteMakeResponse, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1184, kNotePutInFolder, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1185, kNoteRemoveFromFolder, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1178, kNoteRenderToRTItem, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1186, kNoteValidate, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
};

// OmbraItem (class 5)
const uint32_t kItemNewItem[] = {RVDECL_OBJECT_OF(5), RVDECL_SELF, ARG_OBJECT(4), ARG_STRING, ARG_VARIANT, ARG_OPTIONAL_INTEGER};
// The counterpart of the document's CopyItem: there the document is self and the item is the
// argument, here it is the other way round. Both return an item.
const uint32_t kItemCopyItemToDocument[] = {RVDECL_OBJECT_OF(5), RVDECL_SELF, ARG_OBJECT(4), ARG_STRING};
const uint32_t kItemRemove[] = {RVDECL_NONE, RVDECL_SELF};
const uint32_t kItemContains[] = {RVDECL_INTEGER, RVDECL_SELF, ARG_VARIANT};
const uint32_t kItemAbstract[] = {RVDECL_STRING, RVDECL_SELF, ARG_LONG, ARG_INTEGER, ARG_INTEGER};
const uint32_t kItemAppendToTextList[] = {RVDECL_NONE, RVDECL_SELF, ARG_VARIANT};
// IsEncrypted, IsSigned, IsSummary and IsProtected can be set, but IsNames, IsReaders and
// IsAuthors are read-only. DateTimeValue is settable too and is typed as class 8, whereas Values
// is a variant.
const tag_AdtPropDescr kItemProps[] = {
    {nullptr, 1050, RVDECL_STRING, RO}, // Name
    {nullptr, 1051, RVDECL_LONG, RO}, // Type
    {nullptr, 1052, RVDECL_LONG, RO}, // ValueLength
    {nullptr, 1053, RVDECL_VARIANT, 0}, // Values
    {nullptr, 1054, RVDECL_VARIANT, 0}, // IsEncrypted
    {nullptr, 1055, RVDECL_VARIANT, 0}, // IsSigned
    {nullptr, 1056, RVDECL_VARIANT, 0}, // IsSummary
    {nullptr, 1057, RVDECL_VARIANT, 0}, // IsProtected
    {nullptr, 1058, RVDECL_OBJECT_OF(4), RO}, // Parent
    {nullptr, 1059, RVDECL_STRING, RO}, // Text
    {nullptr, 1060, RVDECL_VARIANT, RO}, // IsNames
    {nullptr, 1061, RVDECL_VARIANT, RO}, // IsReaders
    {nullptr, 1062, RVDECL_VARIANT, RO}, // IsAuthors
    {nullptr, 1063, RVDECL_OBJECT_OF(8), 0}, // DateTimeValue
};
// The constructor counts 5: self, document, name, value and the optional integer. AppendToTextList
// has the distant id 1368 because 1069, the number after Abstract, already starts the item
// constants.
const tag_AdtMethodDescr kItemMethods[] = {
    {nullptr, 1064, kItemNewItem, 0, RV_METHOD_KIND(RVMETHOD_CONSTRUCTOR, 5), 0},
    {nullptr, 1065, kItemCopyItemToDocument, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1066, kItemRemove, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1067, kItemContains, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1068, kItemAbstract, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 4), 0},
    {nullptr, 1368, kItemAppendToTextList, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
};
// Ids and values are separate sets of numbers that overlap. ATTACHMENT has id 1080 and value 1084,
// while 1084 is also the id of USERDATA, whose value is 14. Swapping the two columns would still
// compile, so check the order when editing. The values follow no regular step and cannot be worked
// out from the ids.
const ConstantDef kItemConstants[] = {
    {1069, 256}, // ERRORITEM
    {1070, 512}, // UNAVAILABLE
    {1071, 1280}, // TEXT
    {1072, 768}, // NUMBERS
    {1073, 1024}, // DATETIMES
    {1074, 1}, // RICHTEXT
    {1075, 1792}, // USERID
    {1076, 1536}, // FORMULA
    {1077, 4}, // NOTEREFS
    {1078, 7}, // NOTELINKS
    {1079, 0}, // UNKNOWN
    {1080, 1084}, // ATTACHMENT
    {1081, 1085}, // OTHEROBJECT
    {1082, 6}, // ICON
    {1083, 8}, // SIGNATURE
    {1084, 14}, // USERDATA
    {1085, 1074}, // NAMES
    {1086, 1075}, // READERS
    {1087, 1076}, // AUTHORS
};

// OmbraRichTextItem (class 6)
const uint32_t kRTItemNew[] = {RVDECL_OBJECT_OF(6), RVDECL_SELF, ARG_OBJECT(4), ARG_STRING};
const uint32_t kRTItemAddNewline[] = {RVDECL_NONE, RVDECL_SELF, ARG_INTEGER};
const uint32_t kRTItemAddTab[] = {RVDECL_NONE, RVDECL_SELF, ARG_INTEGER};
// The argument is another OmbraRichTextItem; a plain item, class 5, is not what this signature
// declares.
const uint32_t kRTItemAppendRTItem[] = {RVDECL_NONE, RVDECL_SELF, ARG_OBJECT(6)};
const uint32_t kRTItemAppendRTFile[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING};
const uint32_t kRTItemGetFormattedText[] = {RVDECL_STRING, RVDECL_SELF, ARG_INTEGER, ARG_INTEGER};
const uint32_t kRTItemAppendText[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING};
// The first argument is a variant, so the signature does not tie the link to one class of object,
// and the method has to find out what it received.
const uint32_t kRTItemAppendDocLink[] = {RVDECL_NONE, RVDECL_SELF, ARG_VARIANT, ARG_STRING};
// The longest argument list of this class, 5 with self. Like GetEmbeddedObject it declares a
// variant result and not RVDECL_OBJECT_OF(16), so the declaration itself does not promise an
// OmbraEmbeddedObject.
const uint32_t kRTItemEmbedObject[] = {RVDECL_VARIANT, RVDECL_SELF, ARG_INTEGER, ARG_STRING, ARG_STRING, ARG_STRING};
const uint32_t kRTItemGetEmbeddedObject[] = {RVDECL_VARIANT, RVDECL_SELF, ARG_STRING};
// Item properties such as Name and Values are not repeated in this one-row table. The class table
// below carries 5, the number of OmbraItem, in its second field.
const tag_AdtPropDescr kRTItemProps[] = {
    {nullptr, 1352, RVDECL_VARIANT, 0}, // EmbeddedObjects
};
// The constructor takes only a document and a name, so it counts 3 where the plain item's
// constructor counts 5.
const tag_AdtMethodDescr kRTItemMethods[] = {
    {nullptr, 1353, kRTItemNew, 0, RV_METHOD_KIND(RVMETHOD_CONSTRUCTOR, 3), 0},
    {nullptr, 1354, kRTItemAddNewline, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1355, kRTItemAddTab, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1356, kRTItemAppendRTItem, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1357, kRTItemAppendRTFile, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1358, kRTItemGetFormattedText, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1359, kRTItemAppendText, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1360, kRTItemAppendDocLink, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1361, kRTItemEmbedObject, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 5), 0},
    {nullptr, 1362, kRTItemGetEmbeddedObject, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
};

// OmbraNewsletter (class 7)
const uint32_t kReportNew[] = {RVDECL_OBJECT_OF(7), RVDECL_SELF, ARG_OBJECT(11)};
const uint32_t kReportFormatMsgWithDoclinks[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_OBJECT(2)};
// Adds an integer to the database argument of the other format call, so the counts are 3 and 2.
// Both return a document.
const uint32_t kReportFormatDocument[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_OBJECT(2), ARG_INTEGER};
// None of the rows is read-only, so a script can set all three between constructing the object and
// calling a format method.
const tag_AdtPropDescr kReportProps[] = {
    {nullptr, 1220, RVDECL_VARIANT, 0}, // DoSubject
    {nullptr, 1221, RVDECL_VARIANT, 0}, // DoScore
    {nullptr, 1222, RVDECL_STRING, 0}, // SubjectItemName
};
// The constructor needs a document collection, class 11, which has no constructor itself. A search
// or a property such as AllDocuments has to supply one first.
const tag_AdtMethodDescr kReportMethods[] = {
    {nullptr, 1223, kReportNew, 0, RV_METHOD_KIND(RVMETHOD_CONSTRUCTOR, 2), 0},
    {nullptr, 1224, kReportFormatMsgWithDoclinks, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1225, kReportFormatDocument, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
};

// OmbraDateTime (class 8)
const uint32_t kTimeNewTime[] = {RVDECL_OBJECT_OF(8), RVDECL_SELF, ARG_STRING};
// The six adjust calls share this shape: one integer and no result. Their effect can therefore
// only show in the object they are called on, not in a returned time.
const uint32_t kTimeAdjustSecond[] = {RVDECL_NONE, RVDECL_SELF, ARG_INTEGER};
const uint32_t kTimeAdjustMinute[] = {RVDECL_NONE, RVDECL_SELF, ARG_INTEGER};
const uint32_t kTimeAdjustHour[] = {RVDECL_NONE, RVDECL_SELF, ARG_INTEGER};
const uint32_t kTimeAdjustDay[] = {RVDECL_NONE, RVDECL_SELF, ARG_INTEGER};
const uint32_t kTimeAdjustMonth[] = {RVDECL_NONE, RVDECL_SELF, ARG_INTEGER};
const uint32_t kTimeAdjustYear[] = {RVDECL_NONE, RVDECL_SELF, ARG_INTEGER};
const uint32_t kTimeSetNow[] = {RVDECL_NONE, RVDECL_SELF};
const uint32_t kTimeSetAnyTime[] = {RVDECL_NONE, RVDECL_SELF};
const uint32_t kTimeSetAnyDate[] = {RVDECL_NONE, RVDECL_SELF};
// The result is a LONG, but the adjust calls take INTEGER arguments. A difference above 32767
// would not fit in one adjust call.
const uint32_t kTimeTimeDifference[] = {RVDECL_LONG, RVDECL_SELF, ARG_OBJECT(8)};
// The two local forms can be set and the two GMT forms only read. IsDST is an INTEGER, while the
// Is properties of the other classes are variants.
const tag_AdtPropDescr kTimeProps[] = {
    {nullptr, 1260, RVDECL_STRING, 0}, // LocalTime
    {nullptr, 1261, RVDECL_STRING, RO}, // GMTTime
    {nullptr, 1262, RVDECL_VARIANT, 0}, // RVLocalTime
    {nullptr, 1263, RVDECL_VARIANT, RO}, // RVGMTTime
    {nullptr, 1264, RVDECL_INTEGER, RO}, // TimeZone
    {nullptr, 1265, RVDECL_INTEGER, RO}, // IsDST
};
// The constructor counts 2, self and a string. In a create message self is not among the
// arguments, so the class control finds that string at args[0].
const tag_AdtMethodDescr kTimeMethods[] = {
    {nullptr, 1266, kTimeNewTime, 0, RV_METHOD_KIND(RVMETHOD_CONSTRUCTOR, 2), 0},
    {nullptr, 1267, kTimeAdjustSecond, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1268, kTimeAdjustMinute, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1269, kTimeAdjustHour, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1270, kTimeAdjustDay, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1271, kTimeAdjustMonth, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1272, kTimeAdjustYear, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1273, kTimeSetNow, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1274, kTimeSetAnyTime, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1275, kTimeSetAnyDate, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1276, kTimeTimeDifference, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
};

// OmbraAgent (class 9)
const uint32_t kMacroRun[] = {RVDECL_NONE, RVDECL_SELF};
const uint32_t kMacroRemove[] = {RVDECL_NONE, RVDECL_SELF};
// All nine rows are read-only, so a script can inspect an agent through its properties but not
// change it through them.
const tag_AdtPropDescr kMacroProps[] = {
    {nullptr, 1110, RVDECL_STRING, RO}, // Name
    {nullptr, 1111, RVDECL_STRING, RO}, // Owner
    {nullptr, 1112, RVDECL_VARIANT, RO}, // LastRun
    {nullptr, 1113, RVDECL_VARIANT, RO}, // IsEnabled
    {nullptr, 1114, RVDECL_STRING, RO}, // ServerName
    {nullptr, 1115, RVDECL_STRING, RO}, // Query
    {nullptr, 1116, RVDECL_STRING, RO}, // Comment
    {nullptr, 1117, RVDECL_OBJECT_OF(2), RO}, // Parent
    {nullptr, 1118, RVDECL_VARIANT, RO}, // IsPublic
};
// Both methods take nothing but self and return nothing. There is no constructor row, which agrees
// with the class control making nothing for an agent.
const tag_AdtMethodDescr kMacroMethods[] = {
    {nullptr, 1119, kMacroRun, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1120, kMacroRemove, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
};

// OmbraDbDirectory (class 10)
const uint32_t kServerNewSrv[] = {RVDECL_OBJECT_OF(10), RVDECL_SELF, ARG_STRING};
const uint32_t kServerGetFirstDatabase[] = {RVDECL_OBJECT_OF(2), RVDECL_SELF, ARG_INTEGER};
// Takes no argument, unlike the next calls of views and collections, so the position of the walk
// has to be kept on the object's side. GetFirstDatabase starts such a walk.
const uint32_t kServerGetNextDatabase[] = {RVDECL_OBJECT_OF(2), RVDECL_SELF};
const tag_AdtPropDescr kServerProps[] = {
    {nullptr, 1240, RVDECL_STRING, RO}, // Name
};
// GetFirstDatabase, 1244, is listed before GetNextDatabase, 1243, another table where rows are not
// sorted by id.
const tag_AdtMethodDescr kServerMethods[] = {
    {nullptr, 1242, kServerNewSrv, 0, RV_METHOD_KIND(RVMETHOD_CONSTRUCTOR, 2), 0},
    {nullptr, 1244, kServerGetFirstDatabase, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1243, kServerGetNextDatabase, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
};
// Each value equals its id, so DATABASE is 1247 in both columns. If a string id were ever
// renumbered, the second column would have to keep its number, or the value scripts use would
// change with it.
const ConstantDef kServerConstants[] = {
    {1245, 1245}, // REPLICA_CANDIDATE
    {1246, 1246}, // TEMPLATE_CANDIDATE
    {1247, 1247}, // DATABASE
    {1248, 1248}, // TEMPLATE
};

// OmbraDocumentCollection (class 11)
const uint32_t kDocCollGetFirstDocument[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF};
const uint32_t kDocCollGetLastDocument[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF};
// Stepping works as in a view: the caller passes the current document. The sibling, parent and
// child calls of a view have no counterpart here.
const uint32_t kDocCollGetNextDocument[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_OBJECT(4)};
const uint32_t kDocCollGetPrevDocument[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_OBJECT(4)};
const uint32_t kDocCollGetNthDocument[] = {RVDECL_OBJECT_OF(4), RVDECL_SELF, ARG_LONG};
// Count is a LONG, the same type as the position GetNthDocument takes, so every document counted
// can also be addressed.
const tag_AdtPropDescr kDocCollProps[] = {
    {nullptr, 1330, RVDECL_LONG, RO}, // Count
    {nullptr, 1331, RVDECL_VARIANT, RO}, // IsSorted
    {nullptr, 1332, RVDECL_STRING, RO}, // Query
    {nullptr, 1333, RVDECL_OBJECT_OF(2), RO}, // Parent
};
// No constructor row: collections come from the database, through its search calls, AllDocuments
// and UnprocessedDocuments.
const tag_AdtMethodDescr kDocCollMethods[] = {
    {nullptr, 1334, kDocCollGetFirstDocument, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1335, kDocCollGetLastDocument, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1336, kDocCollGetNextDocument, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1337, kDocCollGetPrevDocument, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1338, kDocCollGetNthDocument, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
};

// OmbraLog (class 12)
const uint32_t kLogNew[] = {RVDECL_OBJECT_OF(12), RVDECL_SELF, ARG_STRING};
// One of three open calls, each with its own arguments: two strings here, one string for a file
// log, a variant and a string for a mail log. The constructor takes just one string, so the kind
// of log is chosen by the open call.
const uint32_t kLogOpenOmbraLog[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING, ARG_STRING};
const uint32_t kLogOpenFileLog[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING};
const uint32_t kLogLogAction[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING};
// The number comes before the text and is a LONG, so error numbers above 32767 fit.
const uint32_t kLogLogError[] = {RVDECL_NONE, RVDECL_SELF, ARG_LONG, ARG_STRING};
const uint32_t kLogOpenMailLog[] = {RVDECL_NONE, RVDECL_SELF, ARG_VARIANT, ARG_STRING};
const uint32_t kLogClose[] = {RVDECL_NONE, RVDECL_SELF};
// The two integers have the same type, so only their position tells them apart; swapped arguments
// still match this signature.
const uint32_t kLogLogEvent[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING, ARG_STRING, ARG_INTEGER, ARG_INTEGER};
// The two counters, NumActions and NumErrors, are read-only. The other four rows can be set by a
// script.
const tag_AdtPropDescr kLogProps[] = {
    {nullptr, 1311, RVDECL_VARIANT, 0}, // LogErrors
    {nullptr, 1312, RVDECL_VARIANT, 0}, // LogActions
    {nullptr, 1313, RVDECL_INTEGER, RO}, // NumActions
    {nullptr, 1314, RVDECL_INTEGER, RO}, // NumErrors
    {nullptr, 1315, RVDECL_VARIANT, 0}, // OverwriteFile
    {nullptr, 1316, RVDECL_STRING, 0}, // ProgramName
};
const tag_AdtMethodDescr kLogMethods[] = {
    {nullptr, 1317, kLogNew, 0, RV_METHOD_KIND(RVMETHOD_CONSTRUCTOR, 2), 0},
    {nullptr, 1318, kLogOpenOmbraLog, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1319, kLogOpenFileLog, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1320, kLogLogAction, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1321, kLogLogError, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1322, kLogOpenMailLog, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1323, kLogClose, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1324, kLogLogEvent, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 5), 0},
};
// Two groups share this table and their values overlap: 1 is both EV_COMM and SEV_FATAL, 5 both
// EV_RESOURCE and SEV_NORMAL. A value alone does not tell which group it is from. The EV values
// start at 0 and the SEV values at 1.
const ConstantDef kLogConstants[] = {
    {1090, 0}, // EV_UNKNOWN
    {1091, 1}, // EV_COMM
    {1092, 2}, // EV_SECURITY
    {1093, 3}, // EV_MAIL
    {1094, 4}, // EV_REPLICA
    {1095, 5}, // EV_RESOURCE
    {1096, 6}, // EV_MISC
    {1097, 7}, // EV_SERVER
    {1098, 8}, // EV_ALARM
    {1099, 9}, // EV_UPDATE
    {1100, 1}, // SEV_FATAL
    {1101, 2}, // SEV_FAILURE
    {1102, 3}, // SEV_WARNING1
    {1103, 4}, // SEV_WARNING2
    {1104, 5}, // SEV_NORMAL
};

// OmbraACL (class 13)
const uint32_t kACLGetFirstEntry[] = {RVDECL_OBJECT_OF(14), RVDECL_SELF};
// The current entry is passed in, so the caller carries the position of the walk from call to
// call.
const uint32_t kACLGetNextEntry[] = {RVDECL_OBJECT_OF(14), RVDECL_SELF, ARG_OBJECT(14)};
const uint32_t kACLGetEntry[] = {RVDECL_OBJECT_OF(14), RVDECL_SELF, ARG_STRING};
const uint32_t kACLSave[] = {RVDECL_NONE, RVDECL_SELF};
const uint32_t kACLRenameRole[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING, ARG_STRING};
const uint32_t kACLAddRole[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING};
const uint32_t kACLDeleteRole[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING};
// Both rows are read-only; roles change through AddRole, RenameRole and DeleteRole instead.
const tag_AdtPropDescr kACLProps[] = {
    {nullptr, 1400, RVDECL_VARIANT, RO}, // Roles
    {nullptr, 1401, RVDECL_OBJECT_OF(2), RO}, // Parent
};
// There is no constructor row: a script reaches an ACL through the database's ACL property, id
// 1017, which is typed as class 13. The entries of an ACL, by contrast, can be constructed.
const tag_AdtMethodDescr kACLMethods[] = {
    {nullptr, 1402, kACLGetFirstEntry, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1403, kACLGetNextEntry, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1404, kACLGetEntry, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1405, kACLSave, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1406, kACLRenameRole, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 3), 0},
    {nullptr, 1407, kACLAddRole, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1408, kACLDeleteRole, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
};

// OmbraACLEntry (class 14)
const uint32_t kACLEntryNew[] = {RVDECL_OBJECT_OF(14), RVDECL_SELF, ARG_OBJECT(13), ARG_STRING, ARG_INTEGER};
const uint32_t kACLEntryEnableRole[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING};
const uint32_t kACLEntryDisableRole[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING};
// The answer is a variant, as for the Is properties of this class, not the integer that the
// document's HasItem returns.
const uint32_t kACLEntryIsRoleEnabled[] = {RVDECL_VARIANT, RVDECL_SELF, ARG_STRING};
const uint32_t kACLEntryRemove[] = {RVDECL_NONE, RVDECL_SELF};
// Roles and Parent are read-only, the other six rows can be set. Roles are switched through
// EnableRole and DisableRole.
const tag_AdtPropDescr kACLEntryProps[] = {
    {nullptr, 1410, RVDECL_VARIANT, RO}, // Roles
    {nullptr, 1411, RVDECL_STRING, 0}, // Name
    {nullptr, 1412, RVDECL_INTEGER, 0}, // Level
    {nullptr, 1413, RVDECL_VARIANT, 0}, // NoCrPrivateAgent
    {nullptr, 1414, RVDECL_VARIANT, 0}, // NoCrPrivateFolder
    {nullptr, 1415, RVDECL_VARIANT, 0}, // IsAuthorNoCreate
    {nullptr, 1416, RVDECL_VARIANT, 0}, // IsNoDelete
    {nullptr, 1417, RVDECL_OBJECT_OF(13), RO}, // Parent
};
// The constructor's argument order is relied on by the class control, which reads args[0] as the
// ACL, args[1] as the name and args[2] as the level. Reordering the signature without that code
// would break creation. With self the count is 4.
const tag_AdtMethodDescr kACLEntryMethods[] = {
    {nullptr, 1418, kACLEntryNew, 0, RV_METHOD_KIND(RVMETHOD_CONSTRUCTOR, 4), 0},
    {nullptr, 1419, kACLEntryEnableRole, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1420, kACLEntryDisableRole, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1421, kACLEntryIsRoleEnabled, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1422, kACLEntryRemove, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
};

// OmbraViewColumn (class 15)
const tag_AdtPropDescr kViewColProps[] = {
    {nullptr, 1430, RVDECL_STRING, RO}, // Title
    {nullptr, 1431, RVDECL_STRING, RO}, // ItemName
    {nullptr, 1432, RVDECL_INTEGER, RO}, // Position
    {nullptr, 1433, RVDECL_STRING, RO}, // Formula
    {nullptr, 1434, RVDECL_VARIANT, RO}, // IsSorted
    {nullptr, 1435, RVDECL_VARIANT, RO}, // IsCategory
    {nullptr, 1436, RVDECL_VARIANT, RO}, // IsHidden
    {nullptr, 1437, RVDECL_VARIANT, RO}, // IsResponse
};

// OmbraEmbeddedObject (class 16)
const uint32_t kEmbeddedExtractFile[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING};
const uint32_t kEmbeddedRemove[] = {RVDECL_NONE, RVDECL_SELF};
// Returns a variant, while DoVerb, which takes a string instead of an integer, returns nothing.
const uint32_t kEmbeddedActivate[] = {RVDECL_VARIANT, RVDECL_SELF, ARG_INTEGER};
const uint32_t kEmbeddedDoVerb[] = {RVDECL_NONE, RVDECL_SELF, ARG_STRING};
// Every row is read-only. Parent is typed as class 6, so it is declared as a rich text item and
// not as a document.
const tag_AdtPropDescr kEmbeddedProps[] = {
    {nullptr, 1440, RVDECL_STRING, RO}, // Name
    {nullptr, 1441, RVDECL_STRING, RO}, // Class
    {nullptr, 1442, RVDECL_STRING, RO}, // Source
    {nullptr, 1443, RVDECL_INTEGER, RO}, // Type
    {nullptr, 1444, RVDECL_LONG, RO}, // FileSize
    {nullptr, 1445, RVDECL_OBJECT_OF(6), RO}, // Parent
    {nullptr, 1446, RVDECL_VARIANT, RO}, // Verbs
    {nullptr, 1447, RVDECL_VARIANT, RO}, // Object
};
// DoVerb is the one row in all the tables with the kind RVMETHOD_DOVERB; copying an ordinary row
// over it would lose that. The ids 1448 to 1451 are complete but out of order, and there is no
// constructor.
const tag_AdtMethodDescr kEmbeddedMethods[] = {
    {nullptr, 1449, kEmbeddedExtractFile, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1451, kEmbeddedRemove, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 1), 0},
    {nullptr, 1448, kEmbeddedActivate, 0, RV_METHOD_KIND(RVMETHOD_ORDINARY, 2), 0},
    {nullptr, 1450, kEmbeddedDoVerb, 0, RV_METHOD_KIND(RVMETHOD_DOVERB, 2), 0},
};
// As with the directory constants, value and id are the same number, for example 1453 for
// EMBED_OBJECT.
const ConstantDef kEmbeddedConstants[] = {
    {1452, 1452}, // EMBED_OBJECTLINK
    {1453, 1453}, // EMBED_OBJECT
    {1454, 1454}, // EMBED_ATTACHMENT
};

}  // namespace

// The number after each array is its row count, typed by hand: 11 properties and 6 methods here.
// Too small a count hides the last rows, too large a one lets a reader run past the array, and the
// compiler notices neither. A class without constants has a null pointer and 0.
const ClassTable kSessionClass = {1, 0, 0, kSessionProps, 11, kSessionMethods, 6, nullptr, 0};
// The 24 counts all property rows, including the five with ids from 1047 and 1501 onwards; it
// cannot be worked out from an id range.
const ClassTable kDatabaseClass = {2, 0, 0, kDatabaseProps, 24, kDatabaseMethods, 23, kDatabaseConstants, 7};
const ClassTable kViewClass = {3, 0, 0, kViewProps, 8, kViewMethods, 14, nullptr, 0};
// The third field is 2 here and 0 in the other fifteen tables, so this row is a poor template for
// a new class.
const ClassTable kNoteClass = {4, 0, 2, kNoteProps, 25, kNoteMethods, 21, nullptr, 0};
const ClassTable kItemClass = {5, 0, 0, kItemProps, 14, kItemMethods, 6, kItemConstants, 19};
// The only table with a non-zero second field: 5, the class number of OmbraItem.
const ClassTable kRTItemClass = {6, 5, 0, kRTItemProps, 1, kRTItemMethods, 10, nullptr, 0};
const ClassTable kReportClass = {7, 0, 0, kReportProps, 3, kReportMethods, 3, nullptr, 0};
const ClassTable kTimeClass = {8, 0, 0, kTimeProps, 6, kTimeMethods, 11, nullptr, 0};
const ClassTable kMacroClass = {9, 0, 0, kMacroProps, 9, kMacroMethods, 2, nullptr, 0};
const ClassTable kServerClass = {10, 0, 0, kServerProps, 1, kServerMethods, 3, kServerConstants, 4};
const ClassTable kDocCollClass = {11, 0, 0, kDocCollProps, 4, kDocCollMethods, 5, nullptr, 0};
// The 15 covers both constant groups, ten EV rows and five SEV rows.
const ClassTable kLogClass = {12, 0, 0, kLogProps, 6, kLogMethods, 8, kLogConstants, 15};
const ClassTable kACLClass = {13, 0, 0, kACLProps, 2, kACLMethods, 7, nullptr, 0};
const ClassTable kACLEntryClass = {14, 0, 0, kACLEntryProps, 8, kACLEntryMethods, 5, nullptr, 0};
// View columns have no methods, and C++ has no zero-length arrays, so a null pointer with count 0
// stands in for the method table. A reader must go by the count before touching the pointer.
const ClassTable kViewColClass = {15, 0, 0, kViewColProps, 8, nullptr, 0, nullptr, 0};
const ClassTable kEmbeddedClass = {16, 0, 0, kEmbeddedProps, 8, kEmbeddedMethods, 4, kEmbeddedConstants, 3};

}  // namespace objext
