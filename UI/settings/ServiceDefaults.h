#pragma once
// Built-in service addresses, used when "Phone.ini" names none. They point at the local
// test servers so that a fresh install talks to the test service: the IAX2 test server
// listens on 127.0.0.1:4570 (the dialer itself binds 4569) and the web service on
// port 7878 of the same host. Change the host here for a real deployment.

// Fits the registry's 14-character "ServerIP" value.
constexpr const char kBuiltinVoiceServer[] = "127.0.0.1:4570";
constexpr const char kBuiltinWebBase[] = "http://127.0.0.1:7878/";
constexpr const char kBuiltinCallLogUrl[] = "http://127.0.0.1:7878/user_calllog.php?accnumber=";
// Reseller id sent with the account check when "Phone.ini" has none.
constexpr const char kDefaultResellerId[] = "88";
