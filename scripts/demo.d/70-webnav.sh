# The web retriever: a page fetched from a loopback server, cut into HTML markers, repaired and built into styled
# elements; then as the core runs it, stub documents of a web database filled over HTTP and a Gopher menu stored.
# The programs write the Windows code page; the terminal reads UTF-8.
echo "== webnav: retrieving a page over HTTP/1.0 and preparing it for conversion =="
$WINERUN webnav_demo.exe | iconv -f CP1252 -t UTF-8
echo
echo "== webnav: stub documents of the web database filled when opened, and a Gopher menu stored =="
$WINERUN webnav_stub_demo.exe | iconv -f CP1252 -t UTF-8
