# odbcext: the query interface over ODBC, against a SQLite data source.
echo "== odbcext: querying and updating an ODBC data source through QueryTool =="
db=$(mktemp -u /tmp/ombra-demo-XXXXXX.qsf)
$WINERUN odbcext_demo.exe "$db"
rm -f "$db"
echo "== odbcext: the same kind of query from the script side (DataAccess through the script engine) =="
db=$(mktemp -u /tmp/ombra-demo-XXXXXX.qsf)
$WINERUN odbcext_scriptdemo.exe "$db"
rm -f "$db"
