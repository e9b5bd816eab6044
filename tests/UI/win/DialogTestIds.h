#pragma once
// Resources of the window-class layer's tests' own (DialogTest.rc).
#define IDD_TEST_RESOURCE 100
#define IDC_TEST_FIELD 201
