// Sending messages being composed: through the core's router, or in a
// gateway session into the gateway's "mail.box"; forwarding another message
// into the body.
#pragma once

#include "messages.h"

// Resolves and writes the recipients and categories, closes the body and
// submits the note once per routing array; a kept copy is stored in the mail
// database. On success the note is closed, the lists freed and the message
// removed from its session (the caller frees the block). A failure leaves the
// message as it was. 84, 89, or 1 with the core error.
StatusWord qmcSendMessage(MCB *message, void *context, void *callback);
// Writes the categories, the body and the recipient items the gateway
// delivers from, and stores the note in "mail.box". The note is closed and
// the message removed from its session only when that succeeded; after a
// failure the message stays open (lists already handed to the note stay
// with it). 1 with the core error.
StatusWord qmcSendMessageGateway(MCB *message);
// Appends the forwarded note's body to the message's body, with `header` a
// "To:", "cc:", "bcc:" and "Subject:" block first. Lines that would pass the
// work block end with the entries that fit. 8 or 1 with the core error.
StatusWord qmcForwardMessage(MCB *message, BOOL header);
