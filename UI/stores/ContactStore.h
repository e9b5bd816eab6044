#pragma once
#include <string>
#include <vector>

// One contact as the web service lists it.
struct ContactRecord {
  std::string nick;
  std::string buddyacc;
  std::string groupname;
  std::string pstn1;  // home
  std::string pstn2;  // office
  std::string pstn3;  // mobile
  std::string deftel; // "0" none, "1" home, "2" office, "3" mobile
  std::string usrconid;
};

// The signed-in user's contacts in the order the service gave them; a record's position
// is its index everywhere else. Holds at most 50; more are dropped without notice.
class ContactStore {
public:
  static constexpr int kMaxContacts = 50;

  void Add(const std::string& nick, const std::string& buddyacc, const std::string& groupname,
           const std::string& pstn1, const std::string& pstn2, const std::string& pstn3,
           const std::string& deftel, const std::string& usrconid);
  // Keeps the record's usrconid.
  void Update(int index, const std::string& nick, const std::string& buddyacc,
              const std::string& groupname, const std::string& pstn1, const std::string& pstn2,
              const std::string& pstn3, const std::string& deftel);
  void SetGroupName(int index, const std::string& name);

  // Each accessor gives an empty text for an index that names no record.
  std::string Nick(int index) const;
  std::string BuddyAcc(int index) const;
  std::string GroupName(int index) const;
  std::string Pstn1(int index) const;
  std::string Pstn2(int index) const;
  std::string Pstn3(int index) const;
  std::string DefTel(int index) const;
  std::string UsrConId(int index) const;

  // A copy of the number the record's deftel selects; empty for none.
  std::string DefaultNumberOf(int index) const;

  int Count() const { return static_cast<int>(m_records.size()); }
  void Clear();

private:
  const ContactRecord* At(int index) const;
  ContactRecord* At(int index);

  std::vector<ContactRecord> m_records;
};

extern ContactStore g_Contacts;
