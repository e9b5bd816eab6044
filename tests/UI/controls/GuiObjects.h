#pragma once
// How many GDI and USER objects this process holds, for leak checks. The system's own
// count (GetGuiResources) where it has one; under Wine, which has none, the GDI handle table
// the process maps and a walk over the USER handle space.
struct GuiObjects {
  int gdi;
  int user;
};

GuiObjects CountGuiObjects();
