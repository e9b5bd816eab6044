#pragma once
#include "resource.h"

// The menu button's items whose state follows the account: greyed or enabled after a
// sign-in and after a log-out. The other items keep the state they have.
struct AccountMenuItem {
  unsigned id;
  bool signedIn;   // enabled once signed in
  bool loggedOut;  // enabled once logged out
};

constexpr AccountMenuItem kAccountMenu[] = {
    {ID_LOGIN, false, true},        {ID_LOGOUT, true, false},       {ID_OPTIONS, true, false},
    {ID_CALL_LOG, true, false},     {ID_RECENT_CALLS, true, false}, {ID_ADD_CONTACT, true, false},
    {ID_ADD_GROUP, true, false},
};
