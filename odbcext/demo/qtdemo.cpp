// usage: odbcext_demo <unix path of a scratch SQLite file>
// Shows the query interface's main job: it registers a SQLite data source,
// connects, fills a table, runs a query with a named parameter and pages
// through the cached rows, explaining each step.
#include "querytool.h"

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

// Shared by the helpers below, so main must create it before calling them and they can't be used
// after QTDestroy.
QTObject* qt;

// Lets main chain calls and stop at the first failure. `what` is just the label printed with the
// error.
bool Ok(QTSTATUS status, const char* what)
{
    if (status == QT_SUCCESS)
        return true;
    QTErrorRecord r;
    QTGetLastError(qt, &r);
    printf("  %s failed: status %ld, \"%s\" (%s)\n", what, r.code, r.message ? r.message : "",
           r.explanation ? r.explanation : "");
    return false;
}

// Column `column` of the current row as text (a conversion for numbers).
std::string Text(LONG column)
{
    QTValue v{};
    v.type = QT_TEXT;
    // A failed fetch and a null column both come out as empty text.
    if (QTFetchAllocate(qt, column, &v) != QT_SUCCESS || v.indicator == QT_NULL_VALUE)
        return "";
    // The text is copied before QTFree releases the buffer that came with the fetch.
    std::string text = static_cast<const char*>(v.v.p);
    QTFree(v.v.p);
    return text;
}

// Prints the items of `list` on one line each, then frees it.
void PrintList(QTLIST* list, const char* indent)
{
    // List items count from 0, while rows, columns and parameters in this program count from 1.
    LONG count = QTListCountItems(list);
    for (LONG i = 0; i < count; i++)
        printf("%s%s\n", indent, QTListGetItemPtr(list, i));
    QTListFree(list);
}

// What ODBC knows of data sources: the types, the sources, and one source's
// registration (its password, if any, never shown).
void BrowseDataSources(const char* source)
{
    printf("\nBrowsing what ODBC knows. The data-source types (drivers) installed:\n");
    QTLIST* list = nullptr;
    if (Ok(QTListDataSourceTypes(qt, &list), "list the types"))
        PrintList(list, "    ");
    QTDataSourceTypeInfo type{};
    if (Ok(QTGetDataSourceTypeInfo(qt, "SQLite3", &type), "type information"))
        printf("  type \"%s\": code 0x%08lx, file types \"%s\"\n", type.typeName, (unsigned long)type.typeCode,
               type.extensions);
    SHORT browses = 0;
    QTIsBrowsingSupported(qt, "SQLite3", &browses);
    printf("  %s\n", browses ? "its driver can be browsed level by level"
                              : "its driver connects in one step (no levels to browse)");
    printf("The registered data sources:\n");
    // PrintList has freed the previous list, so the old pointer must not be carried into the next
    // call.
    list = nullptr;
    if (Ok(QTListDataSources(qt, nullptr, nullptr, &list), "list the sources"))
        PrintList(list, "    ");
    char* entries = nullptr;
    // The entries arrive in an allocated buffer that is ours to release with QTFree.
    if (Ok(QTGetRegistrationInfo(qt, source, &entries), "registration")) {
        printf("The registration of \"%s\": %s\n", source, entries);
        QTFree(entries);
    }
}

// Expects a current row and a query whose first two columns are the title and the year, as in the
// selects below.
void PrintRow()
{
    LONG row = 0;
    QTCurrentRow(qt, &row);
    // The temporary strings live until printf returns, so their c_str pointers stay valid for the
    // call.
    printf("    row %2ld: %-34s %s\n", row, Text(1).c_str(), Text(2).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: odbcext_demo <unix path of a scratch SQLite file>\n");
        return 2;
    }
    printf("Creating a query object (the handle every QueryTool call takes first).\n");
    // Ok can't be used here: without a query object there is nothing to ask for the error.
    if (QTCreate(1, nullptr, nullptr, &qt) != QT_SUCCESS)
        return 1;

    QTConnectInfo ci{};
    strcpy(ci.dataSource, "OmbraDemo");
    strcpy(ci.typeName, "ODBC");
    snprintf(ci.path, sizeof(ci.path), "Driver=SQLite3;Database=%s", argv[1]);
    // A null key deletes the whole section, so a registration left by a run that stopped early
    // can't bring in its old path.
    WritePrivateProfileStringA("OmbraDemo", nullptr, nullptr, "odbc.ini");
    printf("Connecting to data source \"%s\"; it is not registered yet, so QueryTool\n"
           "registers it in odbc.ini from the pairs \"%s\".\n", ci.dataSource, ci.path);
    if (!Ok(QTConnectTo(qt, &ci), "connect"))
        return 1;
    char name[64];
    QTGetDataSourceName(qt, sizeof(name), name);
    printf("  connected to \"%s\".\n\n", name);

    printf("Filling a table of books with plain SQL statements.\n");
    // The order matters: dropping the table first lets the same scratch file be used again, and
    // the counts below rely on exactly these eleven rows.
    const char* statements[] = {
        "drop table if exists books",
        "create table books (title varchar(40), published integer)",
        "insert into books values ('The Mythical Man-Month', 1975), ('Structured Programming', 1972),"
        " ('The C Programming Language', 1978), ('Software Tools', 1976), ('The UNIX Environment', 1984),"
        " ('Programming Pearls', 1986), ('Literate Programming', 1992), ('Design Patterns', 1994),"
        " ('The Practice of Programming', 1999), ('Refactoring', 1999), ('Code Complete', 1993)",
    };
    // The statement serves as its own label, so a failure message shows which one it was.
    for (const char* sql : statements)
        if (!Ok(QTExecuteStmt(qt, sql, 0), sql))
            return 1;

    const char* query = "select title, published from books where published >= ?since? order by published";
    printf("\nSetting the query:\n  %s\n", query);
    if (!Ok(QTSetSQL(qt, query, 0), "set SQL"))
        return 1;
    LONG count = 0;
    char* parameter = nullptr;
    QTNumParameters(qt, &count);
    QTGetParameterNamePtr(qt, 1, &parameter);
    printf("The parser found %ld named parameter: \"%s\". Setting it to 1976;\n"
           "the value is bound to the statement, never pasted into its text.\n", count, parameter);
    QTSetParameterValue(qt, 1, "1976", 0);
    if (!Ok(QTExecute(qt), "execute"))
        return 1;
    LONG rows = 0;
    // Asked before any row is fetched; a status other than success means the total is still open.
    // It is asked again after the loop.
    if (QTRows(qt, &rows) != QT_SUCCESS)
        printf("Executed. The row count is not known yet: rows are fetched only as far as we go.\n");

    const LONG page = 3;
    QTSetFetchBatchSize(qt, page);
    printf("\nPaging through the result, %ld rows a page (fetched in batches of %ld):\n", page, page);
    int pageNumber = 1;
    // The loop ends on any status but success, so the error record read afterwards tells the end
    // of the rows from a real failure.
    while (QTNextRow(qt) == QT_SUCCESS) {
        LONG row = 0;
        QTCurrentRow(qt, &row);
        // Rows 1, 4 and 7 start a page. Nine of the eleven books date from 1976 or later, which
        // makes three full pages.
        if ((row - 1) % page == 0)
            printf("  page %d\n", pageNumber++);
        PrintRow();
    }
    QTErrorRecord r;
    QTGetLastError(qt, &r);
    printf("  then: \"%s\" (status %ld).\n", r.message, r.code);
    QTRows(qt, &rows);
    printf("Now the end is known: %ld rows.\n", rows);

    printf("\nGoing back to row 2 comes from the cache, without asking the driver again:\n");
    QTPosRow(qt, 2);
    PrintRow();

    printf("\nA value that tries to change the statement stays a plain value:\n"
           "  since = \"1976 or 1=1\" ");
    // Bound as text, this can't be read as a number, and SQLite sorts numbers before text, so no
    // year is >= it. Pasted into the statement, "or 1=1" would have matched all eleven rows.
    QTSetParameterValue(qt, 1, "1976 or 1=1", 0);
    QTExecute(qt);
    // Going to the last row makes the query run to its end, so that the count can be known.
    QTLastRow(qt);
    // Cleared so that the nine from the earlier query can't be printed if the count is not
    // delivered.
    rows = 0;
    QTRows(qt, &rows);
    printf("finds %ld rows.\n", rows);

    printf("\nChanging a row in the result and writing it back: QueryTool builds the\n"
           "UPDATE itself, finds the row by the values it was fetched with, and binds\n"
           "the new value instead of pasting it into the statement.\n");
    QTSetSQL(qt, "select title, published from books where title = 'Refactoring'", 0);
    if (!Ok(QTExecute(qt), "execute") || !Ok(QTFirstRow(qt), "first row"))
        return 1;
    PrintRow();
    QTValue year{};
    year.type = QT_LONG;
    year.indicator = QT_VALUE_PRESENT;
    year.v.l = 2018;
    // Two steps: QTSetValue changes column 2 of the fetched row, and QTUpdateRow sends the change
    // to the table.
    if (!Ok(QTSetValue(qt, 2, &year), "set the year") || !Ok(QTUpdateRow(qt, 0), "write the row"))
        return 1;
    printf("  the year set to 2018 and written; read back with a new query:\n");
    // No book was inserted with the year 2018, so a row found here shows that the update reached
    // the table.
    QTSetSQL(qt, "select title, published from books where published = 2018", 0);
    QTExecute(qt);
    while (QTNextRow(qt) == QT_SUCCESS)
        PrintRow();

    printf("\nIf someone else changes the row after we fetched it, nothing is written:\n");
    QTSetSQL(qt, "select title, published from books where title = 'Code Complete'", 0);
    QTExecute(qt);
    QTFirstRow(qt);
    // Plays the other user. It must run after the row is fetched and before it is written: the
    // result still holds 1993 while the table now says 2004.
    QTExecuteStmt(qt, "update books set published = 2004 where title = 'Code Complete'", 0);
    // Type and indicator are still set from the earlier update, so just the number changes.
    year.v.l = 1900;
    QTSetValue(qt, 2, &year);
    // The status is not tested because a refusal is the expected outcome; the error record read
    // next is what the demo prints.
    QTUpdateRow(qt, 0);
    QTGetLastError(qt, &r);
    printf("  writing answers \"%s\" (status %ld): the row no longer holds\n"
           "  what we fetched, so our change is not written over the other one.\n", r.message, r.code);

    // Has to come before the cleanup, while the data source is still registered.
    BrowseDataSources(ci.dataSource);

    QTDisconnectFrom(qt, nullptr);
    QTDestroy(qt);
    // Two entries make up the registration: the source's own section, removed by the null key, and
    // its line in the list of sources, removed by the null value.
    WritePrivateProfileStringA("OmbraDemo", nullptr, nullptr, "odbc.ini");
    WritePrivateProfileStringA("ODBC Data Sources", "OmbraDemo", nullptr, "odbc.ini");
    printf("\nDisconnected, the query object destroyed and the data source removed again.\n");
    return 0;
}
