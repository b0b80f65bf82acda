# The MAPI message store (mapistore.dll): MAPI's part is played by the demo
# program. It starts the provider with MSProviderInit and logs on with a saved
# password the ID refuses, so the password dialog asks and is answered; the
# store it opens prints its folder tree from the folders' hierarchy tables and
# the Inbox's first rows from its contents table; then it uses the store's
# access layer on a demo mail database made by mkmaildb:
# the session and container, the Inbox view with unread marks, one message's
# item list, its body as text and as RTF (and the RTF as MAPI's compressed
# container carries it), an attached file, marking it read;
# then a reply addressed by a name and a group of the address book is sent
# into the router's mail.box. Last, through MAPI, a message with an attached
# file is composed for a recipient of another mail system, its text written
# through the body's stream (its size shown as it is composed), and submitted; the
# spooler's store (a second provider, as MAPI runs the spooler) takes it from
# its outgoing queue, locks it, reads the text the client saved with it, has it
# delivered into the recipient's mail
# database and finishes it into Sent; the recipient's Inbox shows it.
echo "== mapistore: the message store provider and its access layer on a demo mail database =="
data=$(mktemp -d)
# The current user, the ID's password (SHA-256 of "secret"), and the location's mail file.
printf 'UserName=CN=Ann Lee/O=Acme\r\nIDPasswordDigest=2bb80d537b1da3e38bd30361aa855686bde0eacd7162fef6a25fe97bf527a25b\r\nLocation.22=mail.qsf\r\n' > "$data/ombra.ini"
cat > "$data/mail.txt" <<'MAIL'
database names.qsf
document
  Form: Person
  FullName[]: CN=Bo Ek/O=Acme; Bo Ek
  MailFile: bo.qsf
end
document
  Form: Group
  ListName: Planning
  Members[]: CN=Cy Dahl/O=Acme; CN=Di Fox/O=Acme
end
database mail.box
database bo.qsf
view ($VIM256) mail
view ($Inbox) form Memo mail
database mail.qsf
view ($VIM256) sort PostedDate
view ($Inbox) form Memo mail
folder ($Sent)
view ($Trash) form Gone mail
folder Projects
folder Projects\2026
document
  Form: Memo
  Subject: Quarterly plan
  From: CN=Bo Ek/O=Acme
  SendTo[]: Ann Lee/Acme; Cy Dahl/Acme
  PostedDate@: 2026-12-14 09:30
  DeliveredDate@: 2026-12-14 09:31
  Body~: Ann,\nthe plan for the next quarter is attached. Comments by Friday, please.\nBo
  $FILE: plans\q1.txt = Q1: ship the store; Q2: the tables
  in Projects
end
document
  Form: Memo
  Subject: Lunch?
  From: CN=Cy Dahl/O=Acme
  SendTo: Ann Lee/Acme
  PostedDate@: 2026-12-15 11:02
  DeliveredDate@: 2026-12-15 11:02
  Body~: Noon at the usual place?
  read
end
MAIL
OMBRA_DATA=$(winepath -w "$data" 2>/dev/null || echo "$data") \
  $WINERUN "$BUILD/bin/mkmaildb.exe" "$(winepath -w "$data/mail.txt" 2>/dev/null)" 2>/dev/null
OMBRA_DATA=$(winepath -w "$data" 2>/dev/null || echo "$data") \
  $WINERUN "$BUILD/bin/mapistore_demo.exe" 2>/dev/null | iconv -f CP1252 -t UTF-8
rm -rf "$data"
