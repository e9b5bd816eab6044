#pragma once
// Resources of the dialog-skin tests' own (DialogSkinsTest.rc).
#define IDB_TEST_SHAPE 500
#define IDC_TEST_TIPPED 1027
#define IDC_TEST_UNTIPPED 1074
#define IDC_TEST_UNTIPPED_LABEL 1095
