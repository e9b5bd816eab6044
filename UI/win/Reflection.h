#pragma once
#include <windows.h>
#include <olectl.h>  // the OCM_ constants: a reflected message is the parent's message + OCM__BASE

// The child window a parent's notification or colour message came from, or none for a
// message that names no child (a menu's drawing, a dialog's own colour, the parent's own
// scroll bar, a tooltip's notification).
HWND ReflectionTarget(HWND parent, UINT msg, WPARAM wParam, LPARAM lParam);

// Sends a notification or colour message back to the child that sent it, as msg + OCM__BASE.
// True (with the child's answer in result) when that child is a MappedWindow: a plain control
// would not know the message, and the parent's default answer (a colour's brush) is its due.
bool ReflectNotifications(HWND parent, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

// What a child's window procedure does with a reflected message none of its entries claims:
// the default handling of the original message (for the colour messages, the system colours).
LRESULT DefaultReflectionHandler(HWND child, UINT msg, WPARAM wParam, LPARAM lParam);

// True for the parent messages that are reflected; a child asks it of msg - OCM__BASE.
bool IsReflectableMessage(UINT msg);
