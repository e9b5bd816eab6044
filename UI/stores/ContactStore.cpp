/*
 * Keeps the contacts in a vector and reaches them by position. Every read and change by index goes
 * through At, the one place that checks the range, so a bad index reads as empty text and changes
 * nothing. Readers get copies, which stay valid after later changes.
 */
#include "ContactStore.h"

ContactStore g_Contacts;

void ContactStore::Add(const std::string& nick, const std::string& buddyacc,
                       const std::string& groupname, const std::string& pstn1,
                       const std::string& pstn2, const std::string& pstn3,
                       const std::string& deftel, const std::string& usrconid) {
  if (Count() >= kMaxContacts)
    return;
  m_records.push_back({nick, buddyacc, groupname, pstn1, pstn2, pstn3, deftel, usrconid});
}

void ContactStore::Update(int index, const std::string& nick, const std::string& buddyacc,
                          const std::string& groupname, const std::string& pstn1,
                          const std::string& pstn2, const std::string& pstn3,
                          const std::string& deftel) {
  ContactRecord* r = At(index);
  if (!r)
    return;
  r->nick = nick;
  r->buddyacc = buddyacc;
  r->groupname = groupname;
  r->pstn1 = pstn1;
  r->pstn2 = pstn2;
  r->pstn3 = pstn3;
  r->deftel = deftel;
}

void ContactStore::SetGroupName(int index, const std::string& name) {
  if (ContactRecord* r = At(index))
    r->groupname = name;
}

// The pointer is good only until the next Add or Clear, since the vector may move or drop its
// records; use it at once and do not keep it.
const ContactRecord* ContactStore::At(int index) const {
  if (index < 0 || index >= Count())
    return nullptr;
  return &m_records[static_cast<size_t>(index)];
}

// Reuses the const version's range check. Casting const away is allowed because this overload is
// called only on a non-const store.
ContactRecord* ContactStore::At(int index) {
  return const_cast<ContactRecord*>(static_cast<const ContactStore*>(this)->At(index));
}

// Generates one accessor per field, each returning a copy or empty text.
#define CONTACT_FIELD(Accessor, field)                 \
  std::string ContactStore::Accessor(int index) const { \
    const ContactRecord* r = At(index);                 \
    return r ? r->field : std::string();                \
  }
CONTACT_FIELD(Nick, nick)
CONTACT_FIELD(BuddyAcc, buddyacc)
CONTACT_FIELD(GroupName, groupname)
CONTACT_FIELD(Pstn1, pstn1)
CONTACT_FIELD(Pstn2, pstn2)
CONTACT_FIELD(Pstn3, pstn3)
CONTACT_FIELD(DefTel, deftel)
CONTACT_FIELD(UsrConId, usrconid)
#undef CONTACT_FIELD

std::string ContactStore::DefaultNumberOf(int index) const {
  const ContactRecord* r = At(index);
  if (!r)
    return std::string();
  // deftel: "1" home, "2" office, "3" mobile; anything else none.
  if (r->deftel == "1")
    return r->pstn1;
  if (r->deftel == "2")
    return r->pstn2;
  if (r->deftel == "3")
    return r->pstn3;
  return std::string();
}

void ContactStore::Clear() {
  m_records.clear();
}
