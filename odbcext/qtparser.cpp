// The SQL parser: a recursive-descent recogniser of the ODBC 2.x grammar that
// finds what the query library needs to know about a text: its named
// parameters, whether it is a query, the select-list columns with their
// tables, and the tables of the FROM clause. It rejects nothing: the first
// syntax error is recorded and the descent unwinds.
#include "qtinternal.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Finds what a query needs to know about its SQL text. ReadToken cuts the text into tokens, and
// Parser pulls them through Peek and Advance in methods that follow the grammar rules. On the way
// it collects parameters, the first query's columns and its tables, and pushes operands and
// markers in postfix order on an output array whose depth shows how complex a select item was.
// QTSQLParse runs the parser, scans again for parameters past an error, and has BuildSelectList
// match columns to tables. Tokens and names point into the text, so it must stay in place until
// then.
struct KeywordEntry {
    LONG code;
    LONG length;
    const char* text;
};

// The values start above the token and marker codes further down, which end at 280, and above the
// operator characters, which stand for themselves below 256. One LONG can therefore hold a
// character, a token kind or a keyword without a clash.
enum Keyword {
    K_ABSOLUTE = 283,
    K_ADA = 284,
    K_ADD = 285,
    K_ALL = 286,
    K_ALLOCATE = 287,
    K_ALTER = 288,
    K_AND = 289,
    K_ANY = 290,
    K_ARE = 291,
    K_AS = 292,
    K_ASC = 293,
    K_ASSERTION = 294,
    K_AT = 295,
    K_AUTHORIZATION = 296,
    K_AVG = 297,
    K_BEGIN = 298,
    K_BETWEEN = 299,
    K_BIGINT = 300,
    K_BINARY = 301,
    K_BIT = 302,
    K_BIT_LENGTH = 303,
    K_BY = 304,
    K_CASCADE = 305,
    K_CASCADED = 306,
    K_CASE = 307,
    K_CAST = 308,
    K_CATALOG = 309,
    K_CHAR = 310,
    K_CHAR_LENGTH = 311,
    K_CHARACTER = 312,
    K_CHARACTER_LENGTH = 313,
    K_CHECK = 314,
    K_CLOSE = 315,
    K_COALESCE = 316,
    K_COBOL = 317,
    K_COLLATE = 318,
    K_COLLATION = 319,
    K_COLUMN = 320,
    K_COMMIT = 321,
    K_CONNECT = 322,
    K_CONNECTION = 323,
    K_CONSTRAINT = 324,
    K_CONSTRAINTS = 325,
    K_CONTINUE = 326,
    K_CONVERT = 327,
    K_CORRESPONDING = 328,
    K_COUNT = 329,
    K_CREATE = 330,
    K_CURRENT = 331,
    K_CURRENT_DATE = 332,
    K_CURRENT_TIME = 333,
    K_CURRENT_TIMESTAMP = 334,
    K_CURSOR = 335,
    K_DATE = 336,
    K_DAY = 337,
    K_DEALLOCATE = 338,
    K_DECIMAL = 339,
    K_DECLARE = 340,
    K_DEFAULT = 341,
    K_DEFERRABLE = 342,
    K_DEFERRED = 343,
    K_DELETE = 344,
    K_DESC = 345,
    K_DESCRIBE = 346,
    K_DESCRIPTOR = 347,
    K_DIAGNOSTICS = 348,
    K_DICTIONARY = 349,
    K_DISCONNECT = 350,
    K_DISPLACEMENT = 351,
    K_DISTINCT = 352,
    K_DOMAIN = 353,
    K_DOUBLE = 354,
    K_DROP = 355,
    K_ELSE = 356,
    K_END = 357,
    K_END_EXEC = 358,
    K_ESCAPE = 359,
    K_EXCEPT = 360,
    K_EXCEPTION = 361,
    K_EXEC = 362,
    K_EXECUTE = 363,
    K_EXISTS = 364,
    K_EXTERNAL = 365,
    K_EXTRACT = 366,
    K_FALSE = 367,
    K_FETCH = 368,
    K_FIRST = 369,
    K_FLOAT = 370,
    K_FOR = 371,
    K_FOREIGN = 372,
    K_FORTRAN = 373,
    K_FOUND = 374,
    K_FROM = 375,
    K_FULL = 376,
    K_GE = 377,
    K_GET = 378,
    K_GLOBAL = 379,
    K_GO = 380,
    K_GOTO = 381,
    K_GRANT = 382,
    K_GROUP = 383,
    K_HAVING = 384,
    K_HOUR = 385,
    K_IDENTITY = 386,
    K_IGNORE = 387,
    K_IMMEDIATE = 388,
    K_IN = 389,
    K_INCLUDE = 390,
    K_INDEX = 391,
    K_INDICATOR = 392,
    K_INITIALLY = 393,
    K_INNER = 394,
    K_INPUT = 395,
    K_INSENSITIVE = 396,
    K_INSERT = 397,
    K_INTEGER = 398,
    K_INTERSECT = 399,
    K_INTERVAL = 400,
    K_INTO = 401,
    K_IS = 402,
    K_ISOLATION = 403,
    K_JOIN = 404,
    K_KEY = 405,
    K_LANGUAGE = 406,
    K_LAST = 407,
    K_LE = 408,
    K_LEFT = 409,
    K_LEVEL = 410,
    K_LIKE = 411,
    K_LOCAL = 412,
    K_LONG = 413,
    K_LOWER = 414,
    K_MATCH = 415,
    K_MAX = 416,
    K_MIN = 417,
    K_MINUTE = 418,
    K_MODULE = 419,
    K_MONTH = 420,
    K_MUMPS = 421,
    K_NAMES = 422,
    K_NATIONAL = 423,
    K_NCHAR = 424,
    K_NE = 425,
    K_NEXT = 426,
    K_NONE = 427,
    K_NOT = 428,
    K_NULL = 429,
    K_NULLIF = 430,
    K_NUMERIC = 431,
    K_OCTET_LENGTH = 432,
    K_ODBC_STD_ESC_BEGIN = 433,
    K_ODBC_STD_ESC_END = 434,
    K_OF = 435,
    K_OFF = 436,
    K_ON = 437,
    K_ONLY = 438,
    K_OPEN = 439,
    K_OPTION = 440,
    K_OR = 441,
    K_ORDER = 442,
    K_OUTER = 443,
    K_OUTPUT = 444,
    K_OVERLAPS = 445,
    K_PARTIAL = 446,
    K_PASCAL = 447,
    K_PLI = 448,
    K_POSITION = 449,
    K_PRECISION = 450,
    K_PREPARE = 451,
    K_PRESERVE = 452,
    K_PRIMARY = 453,
    K_PRIOR = 454,
    K_PRIVILEGES = 455,
    K_PROCEDURE = 456,
    K_PUBLIC = 457,
    K_REAL = 458,
    K_REFERENCES = 459,
    K_RESTRICT = 460,
    K_REVOKE = 461,
    K_RIGHT = 462,
    K_ROLLBACK = 463,
    K_ROWS = 464,
    K_SCHEMA = 465,
    K_SCROLL = 466,
    K_SECOND = 467,
    K_SECTION = 468,
    K_SELECT = 469,
    K_SEQUENCE = 470,
    K_SET = 471,
    K_SIZE = 472,
    K_SMALLINT = 473,
    K_SOME = 474,
    K_SQL = 475,
    K_SQLCA = 476,
    K_SQLCODE = 477,
    K_SQLERROR = 478,
    K_SQLSTATE = 479,
    K_SQLWARNING = 480,
    K_SUBSTRING = 481,
    K_SUM = 482,
    K_SYSTEM = 483,
    K_TABLE = 484,
    K_TEMPORARY = 485,
    K_THEN = 486,
    K_TIME = 487,
    K_TIMESTAMP = 488,
    K_TIMEZONE_HOUR = 489,
    K_TIMEZONE_MINUTE = 490,
    K_TO = 491,
    K_TRANSACTION = 492,
    K_TRANSLATE = 493,
    K_TRANSLATION = 494,
    K_TRUE = 495,
    K_UNION = 496,
    K_UNIQUE = 497,
    K_UNKNOWN = 498,
    K_UPDATE = 499,
    K_UPPER = 500,
    K_USAGE = 501,
    K_USER = 502,
    K_USING = 503,
    K_VALUE = 504,
    K_VALUES = 505,
    K_VARBINARY = 506,
    K_VARCHAR = 507,
    K_VARYING = 508,
    K_VIEW = 509,
    K_WHEN = 510,
    K_WHENEVER = 511,
    K_WHERE = 512,
    K_WITH = 513,
    K_WORK = 514,
    K_YEAR = 515,
};

// Must stay sorted the way CompareLower orders it, because LookupKeyword searches by halving. The
// underscore sorts before the letters, which is why CHAR_LENGTH stands before CHARACTER. Each
// length must match its text, since the comparison goes by the length and not by the NUL.
const KeywordEntry SQLKeywords[] = {
    {K_ABSOLUTE, 8, "ABSOLUTE"},
    {K_ADA, 3, "ADA"},
    {K_ADD, 3, "ADD"},
    {K_ALL, 3, "ALL"},
    {K_ALLOCATE, 8, "ALLOCATE"},
    {K_ALTER, 5, "ALTER"},
    {K_AND, 3, "AND"},
    {K_ANY, 3, "ANY"},
    {K_ARE, 3, "ARE"},
    {K_AS, 2, "AS"},
    {K_ASC, 3, "ASC"},
    {K_ASSERTION, 9, "ASSERTION"},
    {K_AT, 2, "AT"},
    {K_AUTHORIZATION, 13, "AUTHORIZATION"},
    {K_AVG, 3, "AVG"},
    {K_BEGIN, 5, "BEGIN"},
    {K_BETWEEN, 7, "BETWEEN"},
    {K_BIGINT, 6, "BIGINT"},
    {K_BINARY, 6, "BINARY"},
    {K_BIT, 3, "BIT"},
    {K_BIT_LENGTH, 10, "BIT_LENGTH"},
    {K_BY, 2, "BY"},
    {K_CASCADE, 7, "CASCADE"},
    {K_CASCADED, 8, "CASCADED"},
    {K_CASE, 4, "CASE"},
    {K_CAST, 4, "CAST"},
    {K_CATALOG, 7, "CATALOG"},
    {K_CHAR, 4, "CHAR"},
    {K_CHAR_LENGTH, 11, "CHAR_LENGTH"},
    {K_CHARACTER, 9, "CHARACTER"},
    {K_CHARACTER_LENGTH, 16, "CHARACTER_LENGTH"},
    {K_CHECK, 5, "CHECK"},
    {K_CLOSE, 5, "CLOSE"},
    {K_COALESCE, 8, "COALESCE"},
    {K_COBOL, 5, "COBOL"},
    {K_COLLATE, 7, "COLLATE"},
    {K_COLLATION, 9, "COLLATION"},
    {K_COLUMN, 6, "COLUMN"},
    {K_COMMIT, 6, "COMMIT"},
    {K_CONNECT, 7, "CONNECT"},
    {K_CONNECTION, 10, "CONNECTION"},
    {K_CONSTRAINT, 10, "CONSTRAINT"},
    {K_CONSTRAINTS, 11, "CONSTRAINTS"},
    {K_CONTINUE, 8, "CONTINUE"},
    {K_CONVERT, 7, "CONVERT"},
    {K_CORRESPONDING, 13, "CORRESPONDING"},
    {K_COUNT, 5, "COUNT"},
    {K_CREATE, 6, "CREATE"},
    {K_CURRENT, 7, "CURRENT"},
    {K_CURRENT_DATE, 12, "CURRENT_DATE"},
    {K_CURRENT_TIME, 12, "CURRENT_TIME"},
    {K_CURRENT_TIMESTAMP, 17, "CURRENT_TIMESTAMP"},
    {K_CURSOR, 6, "CURSOR"},
    {K_DATE, 4, "DATE"},
    {K_DAY, 3, "DAY"},
    {K_DEALLOCATE, 10, "DEALLOCATE"},
    {K_DECIMAL, 7, "DECIMAL"},
    {K_DECLARE, 7, "DECLARE"},
    {K_DEFAULT, 7, "DEFAULT"},
    {K_DEFERRABLE, 10, "DEFERRABLE"},
    {K_DEFERRED, 8, "DEFERRED"},
    {K_DELETE, 6, "DELETE"},
    {K_DESC, 4, "DESC"},
    {K_DESCRIBE, 8, "DESCRIBE"},
    {K_DESCRIPTOR, 10, "DESCRIPTOR"},
    {K_DIAGNOSTICS, 11, "DIAGNOSTICS"},
    {K_DICTIONARY, 10, "DICTIONARY"},
    {K_DISCONNECT, 10, "DISCONNECT"},
    {K_DISPLACEMENT, 12, "DISPLACEMENT"},
    {K_DISTINCT, 8, "DISTINCT"},
    {K_DOMAIN, 6, "DOMAIN"},
    {K_DOUBLE, 6, "DOUBLE"},
    {K_DROP, 4, "DROP"},
    {K_ELSE, 4, "ELSE"},
    {K_END, 3, "END"},
    {K_END_EXEC, 8, "END_EXEC"},
    {K_ESCAPE, 6, "ESCAPE"},
    {K_EXCEPT, 6, "EXCEPT"},
    {K_EXCEPTION, 9, "EXCEPTION"},
    {K_EXEC, 4, "EXEC"},
    {K_EXECUTE, 7, "EXECUTE"},
    {K_EXISTS, 6, "EXISTS"},
    {K_EXTERNAL, 8, "EXTERNAL"},
    {K_EXTRACT, 7, "EXTRACT"},
    {K_FALSE, 5, "FALSE"},
    {K_FETCH, 5, "FETCH"},
    {K_FIRST, 5, "FIRST"},
    {K_FLOAT, 5, "FLOAT"},
    {K_FOR, 3, "FOR"},
    {K_FOREIGN, 7, "FOREIGN"},
    {K_FORTRAN, 7, "FORTRAN"},
    {K_FOUND, 5, "FOUND"},
    {K_FROM, 4, "FROM"},
    {K_FULL, 4, "FULL"},
    {K_GE, 2, "GE"},
    {K_GET, 3, "GET"},
    {K_GLOBAL, 6, "GLOBAL"},
    {K_GO, 2, "GO"},
    {K_GOTO, 4, "GOTO"},
    {K_GRANT, 5, "GRANT"},
    {K_GROUP, 5, "GROUP"},
    {K_HAVING, 6, "HAVING"},
    {K_HOUR, 4, "HOUR"},
    {K_IDENTITY, 8, "IDENTITY"},
    {K_IGNORE, 6, "IGNORE"},
    {K_IMMEDIATE, 9, "IMMEDIATE"},
    {K_IN, 2, "IN"},
    {K_INCLUDE, 7, "INCLUDE"},
    {K_INDEX, 5, "INDEX"},
    {K_INDICATOR, 9, "INDICATOR"},
    {K_INITIALLY, 9, "INITIALLY"},
    {K_INNER, 5, "INNER"},
    {K_INPUT, 5, "INPUT"},
    {K_INSENSITIVE, 11, "INSENSITIVE"},
    {K_INSERT, 6, "INSERT"},
    {K_INTEGER, 7, "INTEGER"},
    {K_INTERSECT, 9, "INTERSECT"},
    {K_INTERVAL, 8, "INTERVAL"},
    {K_INTO, 4, "INTO"},
    {K_IS, 2, "IS"},
    {K_ISOLATION, 9, "ISOLATION"},
    {K_JOIN, 4, "JOIN"},
    {K_KEY, 3, "KEY"},
    {K_LANGUAGE, 8, "LANGUAGE"},
    {K_LAST, 4, "LAST"},
    {K_LE, 2, "LE"},
    {K_LEFT, 4, "LEFT"},
    {K_LEVEL, 5, "LEVEL"},
    {K_LIKE, 4, "LIKE"},
    {K_LOCAL, 5, "LOCAL"},
    {K_LONG, 4, "LONG"},
    {K_LOWER, 5, "LOWER"},
    {K_MATCH, 5, "MATCH"},
    {K_MAX, 3, "MAX"},
    {K_MIN, 3, "MIN"},
    {K_MINUTE, 6, "MINUTE"},
    {K_MODULE, 6, "MODULE"},
    {K_MONTH, 5, "MONTH"},
    {K_MUMPS, 5, "MUMPS"},
    {K_NAMES, 5, "NAMES"},
    {K_NATIONAL, 8, "NATIONAL"},
    {K_NCHAR, 5, "NCHAR"},
    {K_NE, 2, "NE"},
    {K_NEXT, 4, "NEXT"},
    {K_NONE, 4, "NONE"},
    {K_NOT, 3, "NOT"},
    {K_NULL, 4, "NULL"},
    {K_NULLIF, 6, "NULLIF"},
    {K_NUMERIC, 7, "NUMERIC"},
    {K_OCTET_LENGTH, 12, "OCTET_LENGTH"},
    {K_ODBC_STD_ESC_BEGIN, 18, "ODBC_STD_ESC_BEGIN"},
    {K_ODBC_STD_ESC_END, 16, "ODBC_STD_ESC_END"},
    {K_OF, 2, "OF"},
    {K_OFF, 3, "OFF"},
    {K_ON, 2, "ON"},
    {K_ONLY, 4, "ONLY"},
    {K_OPEN, 4, "OPEN"},
    {K_OPTION, 6, "OPTION"},
    {K_OR, 2, "OR"},
    {K_ORDER, 5, "ORDER"},
    {K_OUTER, 5, "OUTER"},
    {K_OUTPUT, 6, "OUTPUT"},
    {K_OVERLAPS, 8, "OVERLAPS"},
    {K_PARTIAL, 7, "PARTIAL"},
    {K_PASCAL, 6, "PASCAL"},
    {K_PLI, 3, "PLI"},
    {K_POSITION, 8, "POSITION"},
    {K_PRECISION, 9, "PRECISION"},
    {K_PREPARE, 7, "PREPARE"},
    {K_PRESERVE, 8, "PRESERVE"},
    {K_PRIMARY, 7, "PRIMARY"},
    {K_PRIOR, 5, "PRIOR"},
    {K_PRIVILEGES, 10, "PRIVILEGES"},
    {K_PROCEDURE, 9, "PROCEDURE"},
    {K_PUBLIC, 6, "PUBLIC"},
    {K_REAL, 4, "REAL"},
    {K_REFERENCES, 10, "REFERENCES"},
    {K_RESTRICT, 8, "RESTRICT"},
    {K_REVOKE, 6, "REVOKE"},
    {K_RIGHT, 5, "RIGHT"},
    {K_ROLLBACK, 8, "ROLLBACK"},
    {K_ROWS, 4, "ROWS"},
    {K_SCHEMA, 6, "SCHEMA"},
    {K_SCROLL, 6, "SCROLL"},
    {K_SECOND, 6, "SECOND"},
    {K_SECTION, 7, "SECTION"},
    {K_SELECT, 6, "SELECT"},
    {K_SEQUENCE, 8, "SEQUENCE"},
    {K_SET, 3, "SET"},
    {K_SIZE, 4, "SIZE"},
    {K_SMALLINT, 8, "SMALLINT"},
    {K_SOME, 4, "SOME"},
    {K_SQL, 3, "SQL"},
    {K_SQLCA, 5, "SQLCA"},
    {K_SQLCODE, 7, "SQLCODE"},
    {K_SQLERROR, 8, "SQLERROR"},
    {K_SQLSTATE, 8, "SQLSTATE"},
    {K_SQLWARNING, 10, "SQLWARNING"},
    {K_SUBSTRING, 9, "SUBSTRING"},
    {K_SUM, 3, "SUM"},
    {K_SYSTEM, 6, "SYSTEM"},
    {K_TABLE, 5, "TABLE"},
    {K_TEMPORARY, 9, "TEMPORARY"},
    {K_THEN, 4, "THEN"},
    {K_TIME, 4, "TIME"},
    {K_TIMESTAMP, 9, "TIMESTAMP"},
    {K_TIMEZONE_HOUR, 13, "TIMEZONE_HOUR"},
    {K_TIMEZONE_MINUTE, 15, "TIMEZONE_MINUTE"},
    {K_TO, 2, "TO"},
    {K_TRANSACTION, 11, "TRANSACTION"},
    {K_TRANSLATE, 9, "TRANSLATE"},
    {K_TRANSLATION, 11, "TRANSLATION"},
    {K_TRUE, 4, "TRUE"},
    {K_UNION, 5, "UNION"},
    {K_UNIQUE, 6, "UNIQUE"},
    {K_UNKNOWN, 7, "UNKNOWN"},
    {K_UPDATE, 6, "UPDATE"},
    {K_UPPER, 5, "UPPER"},
    {K_USAGE, 5, "USAGE"},
    {K_USER, 4, "USER"},
    {K_USING, 5, "USING"},
    {K_VALUE, 5, "VALUE"},
    {K_VALUES, 6, "VALUES"},
    {K_VARBINARY, 9, "VARBINARY"},
    {K_VARCHAR, 7, "VARCHAR"},
    {K_VARYING, 7, "VARYING"},
    {K_VIEW, 4, "VIEW"},
    {K_WHEN, 4, "WHEN"},
    {K_WHENEVER, 8, "WHENEVER"},
    {K_WHERE, 5, "WHERE"},
    {K_WITH, 4, "WITH"},
    {K_WORK, 4, "WORK"},
    {K_YEAR, 4, "YEAR"},
};

// Token codes beyond the keywords and operator characters.
enum {
    // T_END is 0, the code of a cleared Token, so an empty token reads as the end of the text. The
    // E_ values share one number range with the tokens because the parser's error is either one of
    // them or the code of the token it expected.
    T_END = 0, T_IDENTIFIER = 256, T_HEXVALUE = 257, T_BINARY = 258, T_DATE = 259,
    T_EXACT = 260, T_INTEGER = 261, T_REAL = 262, T_STRING = 263, T_TIME = 264,
    T_TIMESTAMP = 265, E_EXPECTED_ENDOFDATA = 267, E_INVALID_INPREDICATE = 268,
    E_INVALID_PARAMETER = 269, E_INVALID_REAL = 270, E_INVALID_STATEMENT = 271,
    E_INVALID_STRING = 272, SELECT_QUERY = 274, SELECT_FOR_UPDATE = 275, UNARY_MINUS = 277,
    NOT_BETWEEN = 278, EXPRESSION = 279, SEARCH_CONDITION = 280
};

// Character classes of TYPEARRAY.
enum { C_DIGIT = 1, C_IDENT = 2, C_OPERATOR = 4, C_BLANK = 8, C_QUOTE = 16, C_OTHER = 32 };

// The constructor fills the table once, so that classing a character is a single array read. NUL
// keeps 0 and belongs to no class, which is what stops the loops over identifier characters and
// digits at the end of a text.
struct CharClasses {
    unsigned char flags[256];
    CharClasses()
    {
        memset(flags, 0, sizeof(flags));
        for (int c = '0'; c <= '9'; c++) flags[c] = C_DIGIT;
        for (int c = 'a'; c <= 'z'; c++) flags[c] = C_IDENT;
        for (int c = 'A'; c <= 'Z'; c++) flags[c] = C_IDENT;
        // Bytes from 128 up count as letters, so an accented letter does not break a name in two.
        for (int c = 128; c < 256; c++) flags[c] = C_IDENT;
        // With ? among the identifier characters, ?city? comes out as one token, which IsParameter
        // tells from a plain name by its first character.
        for (const char* p = "_%?@"; *p; p++) flags[(unsigned char)*p] = C_IDENT;
        for (const char* p = "&()*+,-./:;<=>[]^|~"; *p; p++) flags[(unsigned char)*p] = C_OPERATOR;
        for (int c = 1; c <= 32; c++) flags[c] = C_BLANK;
        flags[(unsigned char)'\''] = C_QUOTE;
        // ReadToken answers T_END for these, so the parser stops at them while ScanTokens steps
        // over them.
        for (const char* p = "!\"#$\\`{}"; *p; p++) flags[(unsigned char)*p] = C_OTHER;
        flags[127] = C_OTHER;
    }
};
const CharClasses TYPEARRAY;

// The cast matters where char is signed: a byte above 127 would otherwise index in front of the
// table.
inline unsigned char Class(char c) { return TYPEARRAY.flags[(unsigned char)c]; }

#pragma pack(push, 4)
// The text pointer leads into the source and has no NUL behind it, so it must be used with the
// length. The value is an integer for T_INTEGER and T_HEXVALUE, a real for T_REAL, and in a marker
// the index given to Delimiter. Packing to 4 bytes makes the record 20 bytes with 32-bit pointers
// and 24 with 64-bit ones.
struct Token {
    LONG code;
    LONG length;
    const char* text;
    union {
        LONG integer;
        double real;
    } value;
};
#pragma pack(pop)
static_assert(sizeof(Token) == 20 || sizeof(Token) == 24, "a token record");

// Orders by the first differing letter without regard to case, and when one text is the start of
// the other the shorter comes first: IN before INDEX. The answer is 0 only for equal lengths.
int CompareLower(const char* a, LONG alen, const char* b, LONG blen)
{
    LONG n = alen < blen ? alen : blen;
    for (LONG i = 0; i < n; i++) {
        int ca = tolower((unsigned char)a[i]);
        int cb = tolower((unsigned char)b[i]);
        if (ca != cb)
            return ca - cb;
    }
    return alen - blen;
}

LONG LookupKeyword(const char* text, LONG length)
{
    // With 233 entries the search takes at most 8 comparisons. The word select meets INTERSECT at
    // index 116, then PUBLIC, THEN, SET, ROWS and SECOND, and is found at index 186. A word that
    // is not in the table is an identifier.
    LONG lo = 0, hi = sizeof(SQLKeywords) / sizeof(SQLKeywords[0]) - 1;
    while (lo <= hi) {
        LONG mid = (lo + hi) / 2;
        int c = CompareLower(text, length, SQLKeywords[mid].text, SQLKeywords[mid].length);
        if (c == 0)
            return SQLKeywords[mid].code;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return T_IDENTIFIER;
}

// Reads the token at `p` (blanks skipped); `error` receives a tokenizer error.
Token ReadToken(const char* p, const char** end, LONG* error, const char** errorAt)
{
    Token t = {};
    while (*p && (Class(*p) & C_BLANK))
        p++;
    t.text = p;
    const char* s = p;
    if (!*s) {
        *end = s;
        return t;
    }
    unsigned char cls = Class(*s);
    if (cls & C_DIGIT) {
        // A number is an integer until a character proves otherwise: a point or an exponent letter
        // makes it a real, an x makes it a hex value. It has to begin with a digit, so .5 is read
        // as the operator character and then 5.
        t.code = T_INTEGER;
        bool hex = false;
        for (s++;; s++) {
            if (Class(*s) & C_DIGIT)
                continue;
            // Tested before the exponent letters, so that the E in 0x1E is a digit and does not
            // turn the token into a real.
            if (hex && ((*s >= 'A' && *s <= 'F') || (*s >= 'a' && *s <= 'f')))
                continue;
            if (*s == '.') {
                // The code is already T_REAL when a point or an exponent came before, so 1.2.3 and
                // 1e2.5 are recorded as errors at the offending point. Reading goes on, which
                // keeps the bad number one token.
                if (t.code == T_REAL && !*error) {
                    *error = E_INVALID_REAL;
                    *errorAt = s;
                }
                t.code = T_REAL;
                continue;
            }
            if (*s == 'E' || *s == 'e' || *s == 'D' || *s == 'd') {
                if (!hex) {
                    t.code = T_REAL;
                    continue;
                }
            }
            if ((*s == 'X' || *s == 'x') && !hex) {
                hex = true;
                t.code = T_HEXVALUE;
                // The x must be the second character and follow a 0. 0x1F passes and gives 31,
                // converted from behind the prefix; 10x1 records an error at the x.
                if (s != p + 1 || *p != '0') {
                    if (!*error) {
                        *error = E_INVALID_STRING;
                        *errorAt = s;
                    }
                }
                continue;
            }
            break;
        }
        t.length = (LONG)(s - p);
        if (t.code == T_INTEGER)
            t.value.integer = strtol(p, nullptr, 10);
        else if (t.code == T_REAL)
            t.value.real = strtod(p, nullptr);
        else
            t.value.integer = (LONG)strtoul(p + 2, nullptr, 16);
    } else if (cls & C_IDENT) {
        for (s++; Class(*s) & (C_IDENT | C_DIGIT); s++) {
        }
        t.length = (LONG)(s - p);
        // Keywords win over names in upper and lower case alike, so a column called Date or Level
        // is not taken where Identifier wants a name.
        t.code = LookupKeyword(p, t.length);
    } else if (cls & C_OPERATOR) {
        // An operator character is its own code. The three pairs below get the codes that the
        // words NE, LE and GE have in the keyword table, so IsComparison sees both spellings as
        // the same operator.
        t.code = (unsigned char)*s++;
        if (t.code == '<' && *s == '>') { t.code = K_NE; s++; }
        else if (t.code == '<' && *s == '=') { t.code = K_LE; s++; }
        else if (t.code == '>' && *s == '=') { t.code = K_GE; s++; }
        t.length = (LONG)(s - p);
    } else if (cls & C_QUOTE) {
        t.code = T_STRING;
        // A line break inside the quotes is recorded as an error at the opening quote, but the
        // token still runs on to the closing one.
        for (s++; *s && *s != '\''; s++)
            if (*s == '\n' && !*error) {
                *error = E_INVALID_STRING;
                *errorAt = p;
            }
        if (*s == '\'')
            s++;
        // The length includes the quotes.
        t.length = (LONG)(s - p);
    } else {
        // The end pointer stays at the character and the length stays 0. ScanTokens relies on
        // that: it looks at the token's text to see whether this is the real end or a character to
        // step over.
        t.code = T_END;  // a character the tokenizer cannot classify ends the text
    }
    *end = s;
    return t;
}

bool IsParameter(const Token& t) { return t.code == T_IDENTIFIER && t.text[0] == '?'; }

// Enters a parameter in the lists once (names compared without regard to case).
void UpdateParameterList(QTObject* qt, QTLIST** names, QTLIST** values, const Token& t)
{
    const char* name;
    LONG length;
    QTParameterName(t.text, t.length, &name, &length);
    // Both lists are created at the first parameter, so a text without parameters leaves them
    // null.
    if (!*names) {
        *names = QTListCreate(qt, 40);
        *values = QTListCreate(qt, 40);
        if (!*names || !*values)
            return;
    }
    // Makes it harmless to meet a token twice, as happens after backtracking and in the second
    // scan of QTSQLParse. Two bare ? markers have the same name and share one entry.
    if (QTListLocateItem(*names, name, length) >= 0)
        return;
    // The lists run in parallel: the value of a name stands at the same index. It starts as an
    // empty text.
    if (QTListAppendItem(*names, name, length) >= 0)
        QTListAppendItem(*values, "", 0);
}

// Tied to the size that QTSQLParse allocates for the output. Raising it means raising that
// allocation too.
const LONG kMaxOutput = 3000;
// Bounds the parenthesized tries open at one time, not their total: Drop and Restore each give a
// place back. When none is left, Save refuses and the parenthesis is read without a second try.
const int kMaxCheckpoints = 20;
// Nested expressions and conditions recurse; past this depth the text is
// refused instead of running the stack out (a script can hand us any text).
const int kMaxNesting = 400;

// The name is the first token of the item and points into the text. It is a usable column name
// when expression is false.
struct SelectItem {
    const char* name;
    LONG length;
    bool expression;
};

// A recursive descent with one token of lookahead. The methods return no status: the first error
// is kept in a field, from then on the lookahead is an empty token, and the callers run to their
// ends without consuming more. An object serves for one text.
class Parser {
public:
    Parser(QTObject* qt, const char* text, Token* output)
        : qt_(qt), start_(text), pos_(text), out_(output) {}

    // Takes statements separated by semicolons, empty ones included. After an error Peek answers
    // T_END, so the loop ends and the check behind it adds nothing.
    void Run()
    {
        for (;;) {
            Statement();
            if (Peek().code == ';') {
                Advance();
                continue;
            }
            break;
        }
        if (Peek().code != T_END)
            ErrorAt(E_EXPECTED_ENDOFDATA);
    }

    // Stays 0 when no statement begins with SELECT, and otherwise tells about the last one that
    // does. It is set even when that query has a syntax error.
    LONG kind() const { return kind_; }
    LONG error() const { return error_; }
    // Created in the object's area during the parse. The parser does not free them; QTSQLParse
    // hands them to the query object.
    QTLIST* names = nullptr;
    QTLIST* values = nullptr;
    // Of the first query: its select list ("*" when star) and its plain tables.
    bool star = false;
    bool haveSelectList = false;
    // Items past 256 are parsed but not entered here.
    SelectItem items[256];
    LONG itemCount = 0;
    const char* tables[64];
    LONG tableLengths[64];
    LONG tableCount = 0;

private:
    // ---- tokens ----
    const Token& Peek()
    {
        // This is what unwinds the descent: with an empty token no Accept succeeds, so the comma
        // loops end and the switches fall to their defaults.
        if (error_) {
            empty_ = Token{};
            return empty_;
        }
        // The token stays cached until Advance or Restore, and the next read overwrites it.
        // Callers that need it beyond that must copy it, because the answer is a reference.
        if (!haveLook_) {
            LONG err = 0;
            const char* at = nullptr;
            look_ = ReadToken(pos_, &lookEnd_, &err, &at);
            if (err)
                Record(err, at);
            // Parameters are entered when they are looked at, not when a rule accepts them, so one
            // in a place the grammar refuses is kept as well.
            if (IsParameter(look_))
                UpdateParameterList(qt_, &names, &values, look_);
            haveLook_ = true;
            if (error_) {
                empty_ = Token{};
                return empty_;
            }
        }
        return look_;
    }

    Token Advance()
    {
        Token t = Peek();
        // The position moves here and in Restore. After an error it stands still, and the caller
        // gets the empty token.
        if (haveLook_ && !error_) {
            pos_ = lookEnd_;
            haveLook_ = false;
        }
        return t;
    }

    bool Accept(LONG code)
    {
        if (Peek().code != code)
            return false;
        Advance();
        return true;
    }

    // On a mismatch the recorded error is the code of the token that was wanted, for example 375
    // when FROM is absent.
    void Expect(LONG code)
    {
        if (!Accept(code))
            ErrorAt(code);
    }

    void Record(LONG code, const char* at)
    {
        // Later errors are consequences of the unwinding, so the first one stays.
        if (error_)
            return;
        error_ = code;
        errorAt_ = at;
    }

    // The position is the end of the last consumed token, thus before the blanks in front of the
    // token that did not fit.
    void ErrorAt(LONG code) { Record(code, pos_); }

    // Counts one level of the recursive rules for as long as it lives.
    struct Nesting {
        // Chains recurse to the right and count as well as parentheses do. In a select item a sum
        // of n plain terms takes n levels of Expression and one of Term, so 399 terms pass and 400
        // are refused.
        explicit Nesting(Parser& p) : parser(p)
        {
            if (++parser.nesting_ > kMaxNesting)
                parser.ErrorAt(E_INVALID_STATEMENT);
        }
        // The count falls even for a level that was refused. Every way out therefore leaves it
        // balanced, and Restore has no need to put it back.
        ~Nesting() { parser.nesting_--; }
        bool tooDeep() const { return parser.nesting_ > kMaxNesting; }
        Parser& parser;
    };

    void Push(const Token& t)
    {
        // Entries past the limit are dropped, yet the depth goes on counting, so the differences
        // that SelectFromWhere takes from it stay right.
        if (depth_ < kMaxOutput)
            out_[depth_] = t;
        depth_++;
    }

    // Adds a marker behind the operands it applies to. It has no text, and the index is 0 for
    // callers that give none.
    void Delimiter(LONG code, LONG index = 0)
    {
        Token t = {};
        t.code = code;
        t.value.integer = index;
        Push(t);
    }

    // ---- backtracking ----
    struct Checkpoint {
        const char* pos;
        LONG depth;
    };

    // Called with a parenthesis as the lookahead, which means that no error is pending. Each
    // success must be paired with one Drop or one Restore.
    bool Save()
    {
        if (checkpoints_ >= kMaxCheckpoints)
            return false;
        // The lookahead is not consumed yet, so the saved position is in front of the parenthesis.
        saved_[checkpoints_++] = Checkpoint{pos_, depth_};
        return true;
    }

    void Drop() { checkpoints_--; }

    // Goes back to the last checkpoint and gives up its place, so no Drop may follow. Output
    // entries made since are abandoned and get overwritten. An error recorded since is cleared
    // too, while entered parameters stay.
    void Restore()
    {
        Checkpoint c = saved_[--checkpoints_];
        pos_ = c.pos;
        depth_ = c.depth;
        error_ = 0;
        errorAt_ = nullptr;
        // The cached token belongs to the abandoned position; keeping it would make the next
        // Advance jump ahead again.
        haveLook_ = false;
    }

    // ---- statements ----
    void Statement()
    {
        switch (Peek().code) {
        // The semicolon is left for Run, which uses it to decide whether another statement
        // follows.
        case T_END: case ';': return;
        case K_ALTER: Alter(); return;
        case K_COMMIT: case K_ROLLBACK: Advance(); Expect(K_WORK); return;
        case K_CREATE: Create(); return;
        case K_DELETE: Delete(); return;
        case K_DROP: Drop_(); return;
        case K_GRANT: case K_REVOKE: GrantRevoke(); return;
        case K_INSERT: Insert(); return;
        case K_ODBC_STD_ESC_BEGIN:
            Advance();
            Identifier();
            Procedure();
            Expect(K_ODBC_STD_ESC_END);
            return;
        case K_SELECT: Query(); return;
        case K_UPDATE: Update(); return;
        default: ErrorAt(E_INVALID_STATEMENT);
        }
    }

    void Identifier()
    {
        Token t = Peek();
        if (t.code != T_IDENTIFIER) {
            ErrorAt(T_IDENTIFIER);
            return;
        }
        Advance();
        // The name goes to the output as its whole token; keywords and literals do not get this
        // far.
        Push(t);
    }

    // identifier ["." identifier]; answers whether it was qualified.
    bool QualifiedName(LONG marker)
    {
        Identifier();
        if (Peek().code == '.') {
            Advance();
            Identifier();
            // The marker comes behind the two names and is absent for an unqualified one, so
            // owner.orders leaves three entries and orders one.
            Delimiter(marker);
            return true;
        }
        return false;
    }

    void TableName() { QualifiedName('.'); }

    void IdentifierList()
    {
        do
            Identifier();
        while (Accept(','));
    }

    void Alter()
    {
        Advance();
        Expect(K_TABLE);
        TableName();
        Expect(K_ADD);
        // A single definition may stand without parentheses; a list needs them.
        if (Accept('(')) {
            ColumnDefinitionList();
            Expect(')');
        } else {
            ColumnDefinition();
        }
    }

    void ColumnDefinitionList()
    {
        do
            ColumnDefinition();
        while (Accept(','));
    }

    void ColumnDefinition()
    {
        Identifier();
        DataType();
        if (Accept(K_NOT))
            Expect(K_NULL);
    }

    void Length()
    {
        Expect('(');
        Expect(T_INTEGER);
        Expect(')');
    }

    void DataType()
    {
        // The type word is consumed before it is judged, so the error for an unknown type is
        // placed behind it, with K_CHAR standing for any type.
        switch (Advance().code) {
        case K_CHAR: case K_VARCHAR: Length(); return;
        case K_CHARACTER: Accept(K_VARYING); Length(); return;
        case K_LONG:
            if (!Accept(K_VARCHAR))
                Expect(K_VARBINARY);
            return;
        case K_BIGINT: case K_BIT: case K_INTEGER: case K_SMALLINT: case K_FLOAT: case K_REAL:
        case K_DATE: case K_TIME: case K_TIMESTAMP:
            return;
        // Precision and scale are both required: DECIMAL(10,2) passes, and DECIMAL(10) is an
        // error.
        case K_DECIMAL: case K_NUMERIC:
            Expect('(');
            Expect(T_INTEGER);
            Expect(',');
            Expect(T_INTEGER);
            Expect(')');
            return;
        case K_DOUBLE: Expect(K_PRECISION); return;
        case K_BINARY: case K_VARBINARY: Length(); return;
        default: ErrorAt(K_CHAR);
        }
    }

    void Create()
    {
        Advance();
        // UNIQUE is consumed here but INDEX is only looked at, so the Expect below serves both
        // forms and makes CREATE UNIQUE TABLE an error.
        if (Accept(K_UNIQUE) || Peek().code == K_INDEX) {
            Expect(K_INDEX);
            TableName();
            Expect(K_ON);
            TableName();
            Expect('(');
            do {
                Identifier();
                if (!Accept(K_ASC))
                    Accept(K_DESC);
            } while (Accept(','));
            Expect(')');
        } else if (Accept(K_TABLE)) {
            TableName();
            Expect('(');
            ColumnDefinitionList();
            Expect(')');
        } else if (Accept(K_VIEW)) {
            TableName();
            if (Accept('(')) {
                IdentifierList();
                Expect(')');
            }
            Expect(K_AS);
            Subquery();
        } else {
            ErrorAt(K_TABLE);
        }
    }

    void WhereClause()
    {
        if (!Accept(K_WHERE))
            return;
        // The form for a positioned change names a cursor in place of a condition and leaves its
        // own marker.
        if (Accept(K_CURRENT)) {
            Expect(K_OF);
            Identifier();
            Delimiter(K_CURRENT);
            return;
        }
        SearchCondition();
        Delimiter(K_WHERE);
    }

    void Delete()
    {
        Advance();
        Expect(K_FROM);
        TableName();
        WhereClause();
    }

    // The DROP statement; Drop without the underscore gives up a checkpoint.
    void Drop_()
    {
        Advance();
        if (Accept(K_INDEX)) {
            TableName();
            return;
        }
        if (!Accept(K_TABLE) && !Accept(K_VIEW)) {
            ErrorAt(K_TABLE);
            return;
        }
        TableName();
        if (!Accept(K_CASCADE))
            Accept(K_RESTRICT);
    }

    void GrantRevoke()
    {
        // Remembered because the two statements differ at the end: GRANT wants TO, while REVOKE
        // wants FROM and may close with CASCADE or RESTRICT.
        bool grant = Advance().code == K_GRANT;
        if (!Accept(K_ALL)) {
            do {
                LONG c = Peek().code;
                if (c == K_DELETE || c == K_INSERT || c == K_SELECT || c == K_UPDATE ||
                    c == K_REFERENCES)
                    Advance();
                else
                    ErrorAt(K_SELECT);
            } while (Accept(','));
        }
        Expect(K_ON);
        TableName();
        Expect(grant ? K_TO : K_FROM);
        if (!Accept(K_PUBLIC))
            IdentifierList();
        if (!grant && !Accept(K_CASCADE))
            Accept(K_RESTRICT);
    }

    void Insert()
    {
        Advance();
        Expect(K_INTO);
        TableName();
        if (Accept('(')) {
            IdentifierList();
            Expect(')');
        }
        // The SELECT is only looked at, because Subquery expects to consume it itself.
        if (Peek().code == K_SELECT) {
            Subquery();
            return;
        }
        Expect(K_VALUES);
        Expect('(');
        do {
            if (!Accept(K_NULL))
                Value();
        } while (Accept(','));
        Expect(')');
    }

    bool IsLiteral(LONG code)
    {
        return code == T_STRING || code == T_EXACT || code == T_INTEGER || code == T_REAL ||
               code == T_HEXVALUE || code == T_BINARY;
    }

    void Value()
    {
        Token t = Peek();
        if (IsLiteral(t.code) || t.code == K_USER || IsParameter(t)) {
            Advance();
            Push(t);
        } else {
            ErrorAt(T_STRING);
        }
    }

    void Procedure()
    {
        QualifiedName('.');
        if (!Accept('('))
            return;
        do {
            Token t = Peek();
            if (IsParameter(t) || IsLiteral(t.code)) {
                Advance();
                Push(t);
            } else {
                ErrorAt(T_IDENTIFIER);
            }
        } while (Accept(','));
        Expect(')');
    }

    void Update()
    {
        Advance();
        TableName();
        Expect(K_SET);
        do {
            // Copied before Identifier consumes it, since the name is pushed a second time behind
            // its value. For a = 1 the output is a, 1, EXPRESSION, the = marker and a.
            Token column = Peek();
            Identifier();
            Expect('=');
            if (!Accept(K_NULL))
                Expression();
            Delimiter('=');
            Push(column);
        } while (Accept(','));
        Delimiter(K_SET);
        WhereClause();
        Delimiter(K_UPDATE);
    }

    // ---- queries ----
    void Query()
    {
        // The first statement that begins with SELECT describes the select list and tables.
        // Subqueries and the parts of a UNION pass false, so their columns are not mixed in.
        bool outer = !queried_;
        queried_ = true;
        SelectFromWhere(outer);
        // FOR UPDATE OF stands in place of grouping, UNION and ORDER BY, not behind them.
        if (Accept(K_FOR)) {
            Expect(K_UPDATE);
            Expect(K_OF);
            ColumnList();
            kind_ = SELECT_FOR_UPDATE;
        } else {
            GroupHaving();
            while (Accept(K_UNION)) {
                Subquery();
                Delimiter(K_UNION);
            }
            if (Accept(K_ORDER)) {
                Expect(K_BY);
                do {
                    // A sort key is a column name or the number of a select item; the number
                    // leaves nothing in the output.
                    if (!Accept(T_INTEGER))
                        ColumnName();
                    if (!Accept(K_ASC))
                        Accept(K_DESC);
                } while (Accept(','));
                Delimiter(K_ORDER);
            }
            kind_ = SELECT_QUERY;
        }
        Delimiter(kind_);
    }

    void GroupHaving()
    {
        if (Accept(K_GROUP)) {
            Expect(K_BY);
            ColumnList();
            Delimiter(K_GROUP);
        }
        if (Accept(K_HAVING)) {
            SearchCondition();
            Delimiter(K_HAVING);
        }
    }

    void ColumnList()
    {
        do
            ColumnName();
        while (Accept(','));
    }

    void Subquery()
    {
        SelectFromWhere(false);
        GroupHaving();
    }

    // Shared by the outer query and the subqueries. With outer false it recognises the same text
    // but leaves the star flag, the items and the tables alone.
    void SelectFromWhere(bool outer)
    {
        Expect(K_SELECT);
        if (!Accept(K_ALL))
            Accept(K_DISTINCT);
        if (Accept('*')) {
            if (outer)
                star = true;
        } else {
            do {
                LONG before = depth_;
                // A copy, because Expression reads further and overwrites the cached token.
                const Token first = Peek();
                Expression();
                // A bare column leaves two entries, its name and the EXPRESSION marker. A
                // qualified t.a leaves four and -a three. The first-token test is needed as well,
                // since the literal 5 and the signed +a also leave two.
                bool simple = depth_ - before == 2 && first.code == T_IDENTIFIER;
                if (Peek().code == '.') {
                    Advance();
                    Expect('*');
                    simple = false;
                }
                if (Accept(K_AS))
                    Advance();  // the alias is read, not output
                if (outer && itemCount < 256)
                    items[itemCount++] = SelectItem{first.text, first.length, !simple};
                if (Peek().code == ',')
                    Delimiter(',');
            } while (Accept(','));
        }
        Delimiter(K_SELECT);
        // Checked before FROM is read, so an error further on in the text does not take the select
        // list away.
        if (outer && !error_)
            haveSelectList = true;
        Expect(K_FROM);
        do {
            Token name = Peek();
            bool qualified = QualifiedName('.');
            bool alias = false;
            // Keywords have codes of their own, so a WHERE or ORDER behind the table is not
            // mistaken for an alias.
            if (Peek().code == T_IDENTIFIER) {
                Identifier();
                Delimiter(K_AS);
                alias = true;
            }
            // In a do loop, continue goes to the condition, so the comma is still consumed and the
            // next table is read.
            if (!outer)
                continue;
            // FROM a, b x, c therefore leaves just c.
            if (qualified || alias || name.code != T_IDENTIFIER) {
                tableCount = 0;  // only the plain names after the last such one count
            } else if (tableCount < 64) {
                tables[tableCount] = name.text;
                tableLengths[tableCount++] = name.length;
            }
        } while (Accept(','));
        Delimiter(K_FROM);
        WhereClause();
    }

    void ColumnName()
    {
        if (QualifiedName(K_AS)) {
        }
    }

    // ---- search conditions ----
    void SearchCondition()
    {
        Nesting level(*this);
        if (level.tooDeep())
            return;
        BooleanTerm();
        // The right side recurses, so the markers of a chain come after all its operands.
        // BooleanTerm sits below this rule, which makes AND bind tighter than OR.
        if (Accept(K_OR)) {
            SearchCondition();
            Delimiter(K_OR);
        }
        Delimiter(SEARCH_CONDITION);
    }

    void BooleanTerm()
    {
        Nesting level(*this);
        if (level.tooDeep())
            return;
        BooleanFactor();
        if (Accept(K_AND)) {
            BooleanTerm();
            Delimiter(K_AND);
        }
    }

    void BooleanFactor()
    {
        bool negated = Accept(K_NOT);
        BooleanPrimary();
        if (negated)
            Delimiter(K_NOT);
    }

    void BooleanPrimary()
    {
        // A parenthesis can open an expression, as in (a + b) > c, or a condition, as in (a = 1 OR
        // b = 2). It is tried as a predicate first. In the second text that fails at the = where a
        // closing parenthesis is wanted, and the condition is read from the start.
        if (Peek().code == '(' && Save()) {
            Predicate();
            if (!error_) {
                Drop();
                return;
            }
            Restore();
            // Consumes the parenthesis again, since Restore went back to before it.
            Advance();
            SearchCondition();
            Expect(')');
            return;
        }
        Predicate();
    }

    bool IsComparison(LONG code)
    {
        return code == '<' || code == '=' || code == '>' || code == K_GE || code == K_LE ||
               code == K_NE;
    }

    // "(" SELECT ... ")" ahead?
    bool SubqueryAhead()
    {
        // Looks two tokens ahead, which the single lookahead cannot do, and goes back in either
        // case. With no checkpoint left the answer is false.
        if (Peek().code != '(' || !Save())
            return false;
        Advance();
        bool yes = Peek().code == K_SELECT;
        Restore();
        return yes;
    }

    void ParenthesizedSubquery()
    {
        Expect('(');
        Subquery();
        Expect(')');
    }

    // Reads the left side and then lets the next token choose the form. Just EXISTS has no left
    // side and is taken first.
    void Predicate()
    {
        if (Accept(K_EXISTS)) {
            ParenthesizedSubquery();
            Delimiter(K_EXISTS);
            return;
        }
        Expression();
        // NOT behind the left side is allowed before BETWEEN, IN and LIKE. IS and the comparisons
        // test for it, so a NOT < 5 ends in the error branch.
        bool negated = Accept(K_NOT);
        LONG code = Peek().code;
        if (code == K_BETWEEN) {
            Advance();
            Expression();
            // This AND belongs to BETWEEN. It is consumed here, before BooleanTerm could take it
            // for the one that joins conditions.
            Expect(K_AND);
            Expression();
            Delimiter(negated ? (LONG)NOT_BETWEEN : (LONG)K_BETWEEN);
        } else if (code == K_IN) {
            Advance();
            if (SubqueryAhead()) {
                ParenthesizedSubquery();
            } else if (Accept('(')) {
                Token t = Peek();
                // Checks the first entry here so that the error names the IN list; Value checks
                // the entries again and reports a later wrong one as a missing string.
                if (!(IsLiteral(t.code) || t.code == K_USER || IsParameter(t))) {
                    ErrorAt(E_INVALID_INPREDICATE);
                    return;
                }
                do
                    Value();
                while (Accept(','));
                Expect(')');
            } else {
                ErrorAt(E_INVALID_INPREDICATE);
            }
            Delimiter(K_IN);
        } else if (code == K_LIKE) {
            Advance();
            Token t = Peek();
            if (t.code == T_STRING || t.code == K_USER || IsParameter(t)) {
                Advance();
                Push(t);
            } else {
                ErrorAt(T_STRING);
            }
            Delimiter(K_LIKE);
        } else if (code == K_IS && !negated) {
            Advance();
            Accept(K_NOT);
            Expect(K_NULL);
            Delimiter(K_IS);
        } else if (IsComparison(code) && !negated) {
            // Kept until the right side has been read, because the operator follows its operands
            // in the output.
            Token op = Advance();
            if (Accept(K_ALL) || Accept(K_ANY) || SubqueryAhead())
                ParenthesizedSubquery();
            else
                Expression();
            Push(op);
        } else {
            ErrorAt('=');
        }
    }

    // ---- expressions ----
    void Expression()
    {
        Nesting level(*this);
        if (level.tooDeep())
            return;
        // The marker at the end carries this depth, which tells where the entries of the
        // expression begin.
        LONG begin = depth_;
        Term();
        LONG code = Peek().code;
        if (code == '+' || code == '-') {
            Advance();
            Expression();
            Delimiter(code);
        }
        // Pushed once per Expression call, the nested ones included: a + b gives a, b, EXPRESSION
        // 1, the + marker and EXPRESSION 0.
        Delimiter(EXPRESSION, begin);
    }

    void Term()
    {
        Nesting level(*this);
        if (level.tooDeep())
            return;
        Factor();
        LONG code = Peek().code;
        // Handled one level below + and -, so that products bind tighter than sums.
        if (code == '*' || code == '/') {
            Advance();
            Term();
            Delimiter(code);
        }
    }

    void Factor()
    {
        LONG code = Peek().code;
        if (code == '+' || code == '-')
            Advance();
        Primary();
        // The minus is marked behind its operand, while a plus sign leaves no trace.
        if (code == '-')
            Delimiter(UNARY_MINUS);
    }

    void Primary()
    {
        Token t = Peek();
        switch (t.code) {
        case '(':
            Advance();
            Expression();
            Expect(')');
            return;
        case T_IDENTIFIER: ColumnName(); return;
        case K_USER: Advance(); Push(t); return;
        case K_AVG: case K_COUNT: case K_MAX: case K_MIN: case K_SUM: {
            Advance();
            Expect('(');
            // The star is accepted for COUNT alone; the other functions need an expression.
            if (t.code == K_COUNT && Accept('*')) {
                Delimiter('*');
            } else {
                bool distinct = Accept(K_DISTINCT);
                Expression();
                if (distinct)
                    Delimiter(K_DISTINCT);
            }
            Expect(')');
            // The function's own token follows its argument, as an operator follows its operands.
            Push(t);
            return;
        }
        default:
            if (IsLiteral(t.code)) {
                Advance();
                Push(t);
                return;
            }
            ErrorAt(T_IDENTIFIER);
        }
    }

    QTObject* qt_;
    const char* start_;
    // The end of the last consumed token. The lookahead, when there is one, ends at lookEnd_.
    const char* pos_;
    Token* out_;
    // The number of entries pushed, which may exceed what the output array holds.
    LONG depth_ = 0;
    int nesting_ = 0;
    Token look_ = {};
    Token empty_ = {};
    const char* lookEnd_ = nullptr;
    bool haveLook_ = false;
    Checkpoint saved_[kMaxCheckpoints];
    int checkpoints_ = 0;
    LONG kind_ = 0;
    LONG error_ = 0;
    const char* errorAt_ = nullptr;
    bool queried_ = false;
};

// Entries of the select list, with the table of each plain column.
void BuildSelectList(QTObject* qt, Parser& p)
{
    if (!p.haveSelectList)
        return;
    // Has the same 64 places as the parser's table arrays, which bound the index.
    QTLIST* columns[64] = {};
    char table[64];
    for (LONG t = 0; t < p.tableCount; t++) {
        // Cuts the name to 63 characters to leave room for the NUL. The copy is needed because the
        // name inside the text has none.
        LONG n = p.tableLengths[t] < 63 ? p.tableLengths[t] : 63;
        memcpy(table, p.tables[t], n);
        table[n] = 0;
        QTListTableColumns(qt, table, &columns[t]);
    }
    LONG count = 0;
    if (p.star) {
        // A star stands for the columns of all noted tables, so the number of entries is known
        // once they are added up.
        for (LONG t = 0; t < p.tableCount; t++)
            count += QTListCountItems(columns[t]);
    } else {
        count = p.itemCount;
    }
    if (count > 0) {
        qt->selectList = static_cast<QTColumnInfo*>(
            QTALLOC(qt, count * sizeof(QTColumnInfo), QTK_PARSER));
    }
    if (qt->selectList) {
        qt->selectCount = count;
        if (p.star) {
            // Runs on across the tables: with 3 and 2 columns, the second table fills entries 3
            // and 4.
            LONG k = 0;
            for (LONG t = 0; t < p.tableCount; t++)
                for (LONG i = 0; i < QTListCountItems(columns[t]); i++, k++) {
                    QTCopyText(qt->selectList[k].name, 64, QTListGetItemPtr(columns[t], i));
                    LONG n = p.tableLengths[t] < 63 ? p.tableLengths[t] : 63;
                    // No NUL is written here, so the entries depend on QTALLOC handing out zeroed
                    // memory. The same goes for the column names copied below.
                    memcpy(qt->selectList[k].table, p.tables[t], n);
                }
        } else {
            for (LONG i = 0; i < count; i++) {
                QTColumnInfo& e = qt->selectList[i];
                if (p.items[i].expression) {
                    // An expression has no single source column, so its name and table are not
                    // filled in.
                    e.flags = QTCOL_EXPRESSION;
                    continue;
                }
                LONG n = p.items[i].length < 63 ? p.items[i].length : 63;
                memcpy(e.name, p.items[i].name, n);
                // The loop does not stop at a match, so when several tables have the column the
                // last one counts.
                for (LONG t = 0; t < p.tableCount; t++)
                    if (QTListLocateItem(columns[t], e.name, 0) >= 0) {
                        LONG m = p.tableLengths[t] < 63 ? p.tableLengths[t] : 63;
                        // Clears an earlier match: ORDERS written over CUSTOMERS would otherwise
                        // read ORDERSERS.
                        memset(e.table, 0, sizeof(e.table));
                        memcpy(e.table, p.tables[t], m);
                    }
            }
        }
    }
    // The entries hold copies of the names, so the column lists can go.
    for (LONG t = 0; t < p.tableCount; t++)
        QTListFree(columns[t]);
}

}  // namespace

void QTParameterName(const char* token, LONG length, const char** name, LONG* nameLength)
{
    // A bare ? is its own name.
    if (length <= 1) {
        *name = token;
        *nameLength = 1;
        return;
    }
    *name = token + 1;
    *nameLength = length - 1;
    if (length > 2 && token[length - 1] == '?')
        (*nameLength)--;
}

// Calls `f` for every token of a text, stepping over what the tokenizer
// cannot read (a double-quoted name as a whole) instead of stopping there.
template <typename F>
void ScanTokens(const char* text, F f)
{
    const char* p = text;
    while (*p) {
        LONG err = 0;
        const char* at = nullptr;
        const char* end = p;
        Token t = ReadToken(p, &end, &err, &at);
        // Tokenizer errors are ignored in this scan. What counts is that the end moves past at
        // least one character in each round, or the loop would not finish.
        if (t.code == T_END) {
            const char* s = t.text;
            if (!*s)
                break;
            // Skipping the quoted name whole keeps a ? inside it from being taken for a parameter.
            // Without a closing quote the skip runs to the end of the text.
            if (*s == '"') {
                for (s++; *s && *s != '"'; s++) {
                }
                end = *s ? s + 1 : s;
            } else {
                end = s + 1;
            }
        } else {
            f(t, text);
        }
        p = end;
    }
}

// Lists where the known parameters stand in the text. With the names id and n, the text WHERE id =
// ?id? AND n = ?n gives offset 11, length 4, index 0 and offset 24, length 2, index 1. Repeats are
// listed again, and question marks within string literals are not seen, as a literal is one token.
LONG QTFindParameters(const char* text, QTLIST* names, QTParamOccurrence* out, LONG max)
{
    LONG count = 0;
    ScanTokens(text, [&](const Token& t, const char* start) {
        if (!IsParameter(t))
            return;
        const char* name;
        LONG length;
        QTParameterName(t.text, t.length, &name, &length);
        LONG index = QTListLocateItem(names, name, length);
        // A parameter that is not in the list is passed over and not counted.
        if (index < 0)
            return;
        if (count < max)
            out[count] = QTParamOccurrence{(LONG)(t.text - start), t.length, index};
        // Counts past max as well, so a caller can tell from the answer that its array was too
        // small.
        count++;
    });
    return count;
}

QTSTATUS QTSQLParse(QTObject* qt, const char* text, void*, void*)
{
    // The lists of the previous text go first and leave null behind, also when the allocation
    // below fails.
    qt->paramNames = QTListFree(qt->paramNames);
    qt->paramValues = QTListFree(qt->paramValues);
    // Holds 3000 tokens of 24 bytes, the larger of the two record sizes.
    Token* output = static_cast<Token*>(QTALLOC(qt, 72000, QTK_PARSER));
    if (!output)
        return QT_FAIL;
    static_assert(sizeof(Token) * 3000 <= 72000, "the output stack holds 3,000 entries");
    Parser parser(qt, text, output);
    parser.Run();
    // Parameters after what the grammar could read are still parameters.
    ScanTokens(text, [&](const Token& t, const char*) {
        // The parser stops at the first error or unreadable character. Names it has already
        // entered keep their index, and new ones are added behind them.
        if (IsParameter(t))
            UpdateParameterList(qt, &parser.names, &parser.values, t);
    });
    qt->paramNames = parser.names;
    qt->paramValues = parser.values;
    // Must run while the text is still there, because the parser's items and tables point into it.
    BuildSelectList(qt, parser);
    // Set after a syntax error too, so a query with an error further on still counts as one.
    qt->select = parser.kind() == SELECT_QUERY || parser.kind() == SELECT_FOR_UPDATE;
    _QTMemFree(output);
    // A failure here means a syntax error, not an empty result: the parameters and the select list
    // found so far are in the object by now.
    return parser.error() ? QT_FAIL : QT_SUCCESS;
}
