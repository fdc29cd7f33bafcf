#pragma once

// How mergator names things on the terminal: a name is the host's bytes, and a control
// byte among them (C0, DEL, or a C1 character such as the 8-bit CSI 0x9B) would be taken
// by the terminal as a command. Such characters are shown as "?"; other bytes that are no
// UTF-8 as their Windows-1252 characters, as the programs show them everywhere.

#include <string>
#include <string_view>

std::string Printable(std::string_view text);

// "mergator: what: reason" on standard error, names made printable; no reason, no colon.
void ReportFailure(std::string_view what, std::string_view reason);
