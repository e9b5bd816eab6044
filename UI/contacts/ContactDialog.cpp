/*
 * Runs the contact form from opening to the web request. Opening fills the fields, from g_Contacts
 * in edit mode, and notes which group was preselected. OK turns the fields into the strings to
 * send, has CheckContact vet them, then goes through SendUpdate for an edit or RequestAddContact
 * for a new contact. Success on either path ends in RefreshAndClose, which has the tree fetch both
 * stores again, so m_index holds good only until then. SetEditMode has to come before the dialog
 * opens, because OnInitDialog reads m_edit and m_index.
 */
#include "ContactDialog.h"

#include <vector>

#include "AppState.h"
#include "BuddyTree.h"
#include "CentreOnOwner.h"
#include "ContactFormRules.h"
#include "ContactStore.h"
#include "ContextHelp.h"
#include "GroupStore.h"
#include "MessageMap.h"
#include "WebService.h"
#include "resource.h"

namespace {
// Each limit serves twice: as the typing limit of the edit control, and as the length FieldText
// cuts a changed field to. Both uses have to take the same constant, or typed text would be lost
// on sending.
constexpr int kNameChars = 25;
constexpr int kContactAccountChars = 25;
constexpr int kNumberChars = 34;
constexpr char kError[] = "Error";

// Pairs of control ID and help context ID, closed by a pair of zeros, the layout WinHelp takes for
// context help.
const DWORD kHelpTable[] = {
    IDC_CONTACT_NAME,    HelpContextId(IDD_CONTACT, IDC_CONTACT_NAME),
    IDC_CONTACT_ACCOUNT, HelpContextId(IDD_CONTACT, IDC_CONTACT_ACCOUNT),
    IDC_CONTACT_GROUP,   HelpContextId(IDD_CONTACT, IDC_CONTACT_GROUP),
    IDC_HOME_NUMBER,     HelpContextId(IDD_CONTACT, IDC_HOME_NUMBER),
    IDC_OFFICE_NUMBER,   HelpContextId(IDD_CONTACT, IDC_OFFICE_NUMBER),
    IDC_MOBILE_NUMBER,   HelpContextId(IDD_CONTACT, IDC_MOBILE_NUMBER),
    0,                   0};

// Turns the field CheckContact complains about into the control that Refuse focuses. Name falls to
// the default case; None does too, but OnOK asks only after ruling it out.
int FieldId(ContactField field) {
  switch (field) {
  case ContactField::Home:
    return IDC_HOME_NUMBER;
  case ContactField::Office:
    return IDC_OFFICE_NUMBER;
  case ContactField::Mobile:
    return IDC_MOBILE_NUMBER;
  default:
    return IDC_CONTACT_NAME;
  }
}

// The reverse of DefTelOf. An unknown selector gives 0, which OnInitDialog takes as "check no
// radio button"; DefTelOf then reads the untouched form as "0".
int RadioOf(const std::string& deftel) {
  if (deftel == "0")
    return IDC_DEFAULT_NONE;
  if (deftel == "1")
    return IDC_DEFAULT_HOME;
  if (deftel == "2")
    return IDC_DEFAULT_OFFICE;
  if (deftel == "3")
    return IDC_DEFAULT_MOBILE;
  return 0;
}
}  // namespace

ContactDialog::ContactDialog(BuddyTree& tree, const std::string& groupName)
    : MappedDialog(IDD_CONTACT), m_tree(tree), m_groupName(groupName) {}

void ContactDialog::SetEditMode(int index) {
  m_index = index;
  m_edit = true;
}

bool ContactDialog::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                         LRESULT& result) {
  using Map = MessageMap<ContactDialog>;
  // Built once and shared by every instance: it holds member pointers, and the object comes in
  // through Process. Reflect sends the edits' colour messages back to them, which ColorEdit needs
  // to colour itself.
  static const Map map = {
      Map::OnMessage(WM_INITDIALOG, &ContactDialog::OnInitDialog),
      Map::OnMessage(WM_HELP, &ContactDialog::OnHelp),
      Map::OnCommand(IDOK, &ContactDialog::OnOK),
      Map::OnCommand(IDCANCEL, &ContactDialog::OnCancel),
      Map::Reflect(),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

LRESULT ContactDialog::OnInitDialog(WindowMessage&) {
  CentreOnOwner(m_hwnd);
  // The controls exist only from WM_INITDIALOG on, so the edits are taken over here; ColorEdit
  // sets its default colours at that moment.
  m_editName.SubclassWindow(GetDlgItem(IDC_CONTACT_NAME));
  m_editAccount.SubclassWindow(GetDlgItem(IDC_CONTACT_ACCOUNT));
  m_editHome.SubclassWindow(GetDlgItem(IDC_HOME_NUMBER));
  m_editOffice.SubclassWindow(GetDlgItem(IDC_OFFICE_NUMBER));
  m_editMobile.SubclassWindow(GetDlgItem(IDC_MOBILE_NUMBER));
  SendDlgItemMessageA(m_hwnd, IDC_CONTACT_NAME, EM_LIMITTEXT, kNameChars, 0);
  // No more is typed than is sent.
  SendDlgItemMessageA(m_hwnd, IDC_CONTACT_ACCOUNT, EM_LIMITTEXT, kContactAccountChars, 0);
  for (int id : {IDC_HOME_NUMBER, IDC_OFFICE_NUMBER, IDC_MOBILE_NUMBER})
    SendDlgItemMessageA(m_hwnd, id, EM_LIMITTEXT, kNumberChars, 0);

  FillGroups();
  if (m_edit) {
    // EM_LIMITTEXT does not shorten text set by the program, so a stored value longer than its
    // limit is still shown whole. FieldToSend depends on that to recognise an untouched field.
    SetDlgItemTextA(m_hwnd, IDC_CONTACT_NAME, g_Contacts.Nick(m_index).c_str());
    SetDlgItemTextA(m_hwnd, IDC_CONTACT_ACCOUNT, g_Contacts.BuddyAcc(m_index).c_str());
    SetDlgItemTextA(m_hwnd, IDC_HOME_NUMBER, g_Contacts.Pstn1(m_index).c_str());
    SetDlgItemTextA(m_hwnd, IDC_OFFICE_NUMBER, g_Contacts.Pstn2(m_index).c_str());
    SetDlgItemTextA(m_hwnd, IDC_MOBILE_NUMBER, g_Contacts.Pstn3(m_index).c_str());
    EnableWindow(GetDlgItem(IDC_CONTACT_ACCOUNT), FALSE);  // a contact's account stays
    if (int radio = RadioOf(g_Contacts.DefTel(m_index)))
      CheckDlgButton(m_hwnd, radio, BST_CHECKED);
  } else {
    // With Home preselected, a new contact needs a home number unless the user picks another radio
    // button, since CheckContact demands the number that the selector names.
    CheckDlgButton(m_hwnd, IDC_DEFAULT_HOME, BST_CHECKED);
  }

  HWND name = GetDlgItem(IDC_CONTACT_NAME);
  SetFocus(name);
  int length = GetWindowTextLengthA(name);
  // Equal start and end select nothing and put the caret behind the last character: a name of 4
  // characters gives 4, 4.
  SendMessageA(name, EM_SETSEL, length, length);
  return FALSE;  // the focus is set
}

// The groups in store order: an entry's position is the group's store index.
void ContactDialog::FillGroups() {
  HWND list = GetDlgItem(IDC_CONTACT_GROUP);
  std::vector<std::string> names;
  for (int i = 0; i < g_Groups.Count(); ++i) {
    names.push_back(g_Groups.Name(i));
    // Inserting at -1 appends without sorting, even in a sorted list. CB_ADDSTRING could reorder
    // the entries, and OnOK would then look up the wrong group by position.
    SendMessageA(list, CB_INSERTSTRING, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(names.back().c_str()));
  }
  int selection =
      InitialGroupSelection(names, m_edit ? g_Contacts.GroupName(m_index) : m_groupName, m_edit);
  if (selection >= 0)
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
  // -1 when nothing was preselected. CB_GETCURSEL answers CB_ERR, which is also -1, for no
  // selection, so OnOK can compare the two directly.
  m_initialGroup = selection;
}

// The buffer has one character more than the text for the closing null, so an empty field still
// gives a valid empty string. The text is read whole and cut only in FieldToSend, which must see
// all of it to compare it with the stored value.
std::string ContactDialog::FieldText(int id, int chars, const std::string& stored) const {
  HWND field = GetDlgItem(id);
  std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(field)) + 1, '\0');
  GetWindowTextA(field, text.data(), static_cast<int>(text.size()));
  return FieldToSend(stored, text.data(), static_cast<size_t>(chars));
}

// Takes the getter as a member pointer, so one function serves each field. In add mode the store
// is not asked at all, as m_index is -1 there.
std::string ContactDialog::Stored(std::string (ContactStore::*field)(int) const) const {
  return m_edit ? (g_Contacts.*field)(m_index) : std::string();
}

// Leaves the dialog open with the focus on the field to mend; the caller has to return without
// sending.
void ContactDialog::Refuse(const char* text, int field) {
  MessageBoxA(m_hwnd, text, "Information", MB_OK | MB_ICONINFORMATION);
  SetFocus(GetDlgItem(field));
}

// Gathers and checks everything before the first request, so a refused form has changed neither
// the store nor the service. The dialog stays open where the user can correct the input: after a
// CheckContact refusal, an invalid account or an account that already exists. The other outcomes
// close it.
LRESULT ContactDialog::OnOK(WindowMessage&) {
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const std::string nick = FieldText(IDC_CONTACT_NAME, kNameChars, Stored(&ContactStore::Nick));
  // The account field is disabled in edit mode: the contact keeps its account whole.
  const std::string account = m_edit ? Stored(&ContactStore::BuddyAcc)
                                     : FieldText(IDC_CONTACT_ACCOUNT, kContactAccountChars, "");
  const std::string home = FieldText(IDC_HOME_NUMBER, kNumberChars, Stored(&ContactStore::Pstn1));
  const std::string office =
      FieldText(IDC_OFFICE_NUMBER, kNumberChars, Stored(&ContactStore::Pstn2));
  const std::string mobile =
      FieldText(IDC_MOBILE_NUMBER, kNumberChars, Stored(&ContactStore::Pstn3));
  const std::string deftel = DefTelOf(IsDlgButtonChecked(m_hwnd, IDC_DEFAULT_HOME) == BST_CHECKED,
                                      IsDlgButtonChecked(m_hwnd, IDC_DEFAULT_OFFICE) == BST_CHECKED,
                                      IsDlgButtonChecked(m_hwnd, IDC_DEFAULT_MOBILE) == BST_CHECKED);
  // With no group held (the list could not be fetched) the contact goes without one. A
  // selection left as it opened keeps the contact's own group, which the list may not hold
  // as such (a longer name, or one no group has: then none was shown, and any pick counts).
  const LRESULT selected = SendDlgItemMessageA(m_hwnd, IDC_CONTACT_GROUP, CB_GETCURSEL, 0, 0);
  // The list position can be used as a store index because FillGroups adds the groups in store
  // order.
  std::string group = selected >= 0 ? g_Groups.Name(static_cast<int>(selected)) : "";
  if (m_edit && selected == m_initialGroup)
    group = Stored(&ContactStore::GroupName);

  ContactProblem problem = CheckContact(nick, deftel, home, office, mobile);
  if (problem.field != ContactField::None) {
    Refuse(problem.text, FieldId(problem.field));
    return 0;
  }
  if (m_edit) {
    // On true the dialog has already been closed by RefreshAndClose, so nothing more may be done
    // here. On false the record is back to its old values and only the message and the closing
    // remain.
    if (SendUpdate(nick, account, group, home, office, mobile, deftel))
      return 0;
    MessageBoxA(nullptr, "Error while updating the contact.", kError, MB_OK | MB_ICONERROR);
    EndDialog(IDOK);
    return 0;
  }
  // Adding does not write to g_Contacts here; the new contact appears through the fetch that
  // RefreshAndClose starts.
  switch (RequestAddContact(CurrentWebAccount(), nick, account, group, home, office, mobile, deftel)) {
  case ADD_CONTACT_DONE:
    RefreshAndClose();
    break;
  case ADD_CONTACT_REFUSED:
    MessageBoxA(nullptr, "Error while adding the new contact.", kError, MB_OK | MB_ICONERROR);
    EndDialog(IDOK);
    break;
  case ADD_CONTACT_NO_REPLY:
    MessageBoxA(nullptr, "Could not connect to server, the contact could not be added.", kError,
                MB_OK | MB_ICONERROR);
    EndDialog(IDOK);
    break;
  case ADD_CONTACT_BAD_ACCOUNT:
    MessageBoxA(nullptr, "The account number is invalid, the contact could not be added.", kError,
                MB_OK | MB_ICONINFORMATION);
    break;
  case ADD_CONTACT_EXISTS:
    MessageBoxA(nullptr,
                "A contact with the same account number already exist, the contact could not "
                "be added.",
                kError, MB_OK | MB_ICONERROR);
    break;
  }
  return 0;
}

// The request reads the record, so the record carries the new values while it goes out;
// refused, the record is put back as the service still holds it.
bool ContactDialog::SendUpdate(const std::string& nick, const std::string& account,
                               const std::string& group, const std::string& home,
                               const std::string& office, const std::string& mobile,
                               const std::string& deftel) {
  const int i = m_index;
  // Copied before Update overwrites the record. The initialisers go by position, so they must
  // follow the order of ContactRecord's members.
  const ContactRecord old = {g_Contacts.Nick(i),  g_Contacts.BuddyAcc(i), g_Contacts.GroupName(i),
                             g_Contacts.Pstn1(i), g_Contacts.Pstn2(i),    g_Contacts.Pstn3(i),
                             g_Contacts.DefTel(i), g_Contacts.UsrConId(i)};
  g_Contacts.Update(i, nick, account, group, home, office, mobile, deftel);
  // The new values are not passed along: the request gets just the store and the index.
  if (!RequestUpdateContact(CurrentWebAccount(), g_Contacts, i)) {
    g_Contacts.Update(i, old.nick, old.buddyacc, old.groupname, old.pstn1, old.pstn2, old.pstn3,
                      old.deftel);
    return false;
  }
  RefreshAndClose();
  return true;
}

// The refresh empties and refills the stores, after which the old index could name another contact
// or none, so it is dropped.
void ContactDialog::RefreshAndClose() {
  m_tree.Refresh();
  m_index = -1;
  EndDialog(IDOK);
}

LRESULT ContactDialog::OnCancel(WindowMessage&) {
  EndDialog(IDCANCEL);
  return 0;
}

LRESULT ContactDialog::OnHelp(WindowMessage& m) {
  return ShowContextHelp(reinterpret_cast<const HELPINFO*>(m.lParam), kHelpTable);
}
