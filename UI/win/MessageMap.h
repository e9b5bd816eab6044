#pragma once
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "Reflection.h"
#include "WindowMessage.h"

// An ordered table of message handlers of class T. Entries are tried in order; each entry
// that matches runs with `claimed` set, and the first one that leaves it set ends the search
// with its result. A chained mix-in's own map runs in the chain entry's place.
template <class T>
class MessageMap {
public:
  using Handler = LRESULT (T::*)(WindowMessage&);
  using Forward = std::function<bool(T&, HWND, UINT, WPARAM, LPARAM, LRESULT&)>;

  struct Entry {
    enum Kind { kMessages, kCommands, kNotify, kForward };
    Kind kind;
    UINT first;
    UINT last;
    Handler handler;
    Forward forward;
  };

  static Entry OnMessage(UINT msg, Handler h) { return {Entry::kMessages, msg, msg, h, nullptr}; }
  static Entry OnMessages(UINT first, UINT last, Handler h) {
    return {Entry::kMessages, first, last, h, nullptr};
  }
  // WM_COMMAND by command id (the notification code is not looked at).
  static Entry OnCommand(UINT id, Handler h) { return {Entry::kCommands, id, id, h, nullptr}; }
  static Entry OnCommands(UINT first, UINT last, Handler h) {
    return {Entry::kCommands, first, last, h, nullptr};
  }
  // WM_NOTIFY by notification code, from any child.
  static Entry OnNotify(UINT code, Handler h) { return {Entry::kNotify, code, code, h, nullptr}; }
  // The map of mix-in M, a base class of T with a (non-virtual) ProcessWindowMessage.
  template <class M>
  static Entry Chain() {
    return {Entry::kForward, 0, 0, nullptr, &ChainTo<M>};
  }
  // The map of mix-in M held as a member of T.
  template <class M>
  static Entry Chain(M T::*member) {
    return {Entry::kForward, 0, 0, nullptr,
            [member](T& self, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
              return (self.*member).ProcessWindowMessage(hwnd, msg, wParam, lParam, result);
            }};
  }
  // Notification and colour messages go back to the child that sent them (msg + OCM__BASE).
  static Entry Reflect() { return {Entry::kForward, 0, 0, nullptr, &ReflectTo}; }

  MessageMap(std::initializer_list<Entry> entries) : m_entries(entries) {}

  bool Process(T& self, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) const {
    for (const Entry& e : m_entries) {
      if (e.kind == Entry::kForward) {
        if (e.forward(self, hwnd, msg, wParam, lParam, result))
          return true;
        continue;
      }
      if (!Matches(e, msg, wParam, lParam))
        continue;
      WindowMessage m = {hwnd, msg, wParam, lParam, true};
      LRESULT r = (self.*e.handler)(m);
      if (m.claimed) {
        result = r;
        return true;
      }
    }
    return false;
  }

private:
  static bool Matches(const Entry& e, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (e.kind) {
    case Entry::kMessages:
      return msg >= e.first && msg <= e.last;
    case Entry::kCommands:
      return msg == WM_COMMAND && LOWORD(wParam) >= e.first && LOWORD(wParam) <= e.last;
    case Entry::kNotify:
      return msg == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == e.first;
    default:
      return false;
    }
  }

  template <class M>
  static bool ChainTo(T& self, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Qualified, so a T that overrides a virtual of the same name is not called again.
    return static_cast<M&>(self).M::ProcessWindowMessage(hwnd, msg, wParam, lParam, result);
  }

  static bool ReflectTo(T&, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return ReflectNotifications(hwnd, msg, wParam, lParam, result);
  }

  std::vector<Entry> m_entries;
};
