// Resource ids of the dialer: the resource script, the skin generator's
// description and the windows all name resources through these constants.
#ifndef QUILLORA_RESOURCE_H
#define QUILLORA_RESOURCE_H

// Icons
#define IDI_MAIN                        128

// Dialogs
#define IDD_ABOUT                       100
#define IDD_WIZARD_INTRO                101
#define IDD_WIZARD_SPEAKER              102
#define IDD_WIZARD_MICROPHONE           104
#define IDD_LOGIN                       211
#define IDD_RECENT_LIST                 220
#define IDD_CONTACT                     223
#define IDD_GROUP                       224
#define IDD_KEYPAD                      225
#define IDD_MAIN                        333
#define IDD_OPTIONS                     404
#define IDD_WIZARD_FINISH               412

// Menus
#define IDR_MAIN_MENU                   212

// Commands of the main window's menu (and "About quillora" on its system menu)
#define ID_LOGIN                        32772
#define ID_LOGOUT                       32773
#define ID_OPTIONS                      32774
#define ID_ADD_CONTACT                  32775
#define ID_ADD_GROUP                    32776
#define ID_CALL_LOG                     32784
#define ID_RECENT_CALLS                 32785
#define ID_AUDIO_WIZARD                 32786
#define ID_ABOUT                        32787

// Bitmaps: window backgrounds and shapes
#define IDB_BACKGROUND                  208   // tile of the skinned dialogs' background brush
#define IDB_BUDDY_BACKGROUND            308   // 166 x 180
#define IDB_MAIN_BACKGROUND             310   // main window's client area
#define IDB_KEYPAD_BACKGROUND_RIGHT     311   // 170 x 180
#define IDB_LOGO                        320
#define IDB_KEYPAD_BACKGROUND_LEFT      342   // 170 x 180
#define IDB_MAIN_SHAPE                  372   // 225 x 444, magenta outside the shape
#define IDB_KEYPAD_SHAPE_RIGHT          389   // 170 x 180, black outside the shape
#define IDB_KEYPAD_SHAPE_LEFT           390   // 170 x 180, black outside the shape

// Bitmaps: label backgrounds of the main window
#define IDB_STATUS_BACK                 371
#define IDB_USERNAME_BACK               397
#define IDB_BALANCE_LABEL_BACK          398
#define IDB_BALANCE_BACK                399
#define IDB_CALL_TIME_BACK              400

// Bitmaps: menu button faces and the volume slider
#define IDB_MENU_CLOSED                 337
#define IDB_MENU_OPEN                   340
#define IDB_SLIDER_TRACK                388   // 63 wide
#define IDB_SLIDER_THUMB                401   // 6 wide

// Bitmaps: button faces of the main window (magenta outside the rounded face)
#define IDB_DIAL_DISABLED               367
#define IDB_DIAL_NORMAL                 368
#define IDB_DIAL_PRESSED                369
#define IDB_CLEAR_NORMAL                419
#define IDB_CLEAR_PRESSED               420
#define IDB_CLEAR_DISABLED              421
#define IDB_HANGUP_PRESSED              417
#define IDB_HANGUP_NORMAL               418
#define IDB_HANGUP_DISABLED             423
#define IDB_MIC_NORMAL                  236
#define IDB_MIC_MUTED                   375
#define IDB_SPEAKER_NORMAL              237
#define IDB_SPEAKER_MUTED               377
#define IDB_KEYPAD_SHOW_PRESSED         407
#define IDB_KEYPAD_SHOW_NORMAL          408
#define IDB_KEYPAD_HIDE_PRESSED         424
#define IDB_KEYPAD_HIDE_NORMAL          425
#define IDB_MINIMIZE_PRESSED            382
#define IDB_MINIMIZE_NORMAL             383
#define IDB_CLOSE_NORMAL                386
#define IDB_CLOSE_PRESSED               387

// Bitmaps: keypad keys (magenta outside the rounded face)
#define IDB_KEY_1_NORMAL                229
#define IDB_KEY_2_NORMAL                230
#define IDB_KEY_0_NORMAL                238
#define IDB_KEY_3_NORMAL                239
#define IDB_KEY_4_NORMAL                240
#define IDB_KEY_5_NORMAL                241
#define IDB_KEY_6_NORMAL                242
#define IDB_KEY_7_NORMAL                243
#define IDB_KEY_8_NORMAL                244
#define IDB_KEY_9_NORMAL                245
#define IDB_KEY_STAR_NORMAL             246
#define IDB_KEY_HASH_NORMAL             247
#define IDB_KEY_1_PRESSED               351
#define IDB_KEY_2_PRESSED               352
#define IDB_KEY_3_PRESSED               353
#define IDB_KEY_4_PRESSED               354
#define IDB_KEY_5_PRESSED               355
#define IDB_KEY_6_PRESSED               356
#define IDB_KEY_7_PRESSED               357
#define IDB_KEY_8_PRESSED               358
#define IDB_KEY_9_PRESSED               359
#define IDB_KEY_0_PRESSED               361
#define IDB_KEY_HASH_PRESSED            362
#define IDB_KEY_STAR_PRESSED            363

// Bitmaps: buddy tree images, 23 x 15, black transparent
#define IDB_BUDDY_GROUP                 365
#define IDB_BUDDY_CONTACT               366
#define IDB_BUDDY_CONTACT_SELECTED      395
#define IDB_BUDDY_GROUP_SELECTED        396

// Bitmaps: tuning wizard
#define IDB_WIZARD_WATERMARK            410
#define IDB_WIZARD_HEADER               411

// Sounds (resource type "WAVE")
#define IDR_WAVE_KEY_0                  288
#define IDR_WAVE_KEY_1                  289
#define IDR_WAVE_KEY_2                  290
#define IDR_WAVE_KEY_3                  291
#define IDR_WAVE_KEY_4                  292
#define IDR_WAVE_KEY_5                  293
#define IDR_WAVE_KEY_6                  294
#define IDR_WAVE_KEY_7                  295
#define IDR_WAVE_KEY_8                  296
#define IDR_WAVE_KEY_9                  297
#define IDR_WAVE_KEY_HASH               298
#define IDR_WAVE_KEY_STAR               299
#define IDR_WAVE_RING                   347   // standard MIDI file, written out as "temp.mid"
#define IDR_WAVE_TEST_SOUND             415   // RIFF WAVE, written out as "ding.wav"

// Strings (the tooltips are the strings whose ids are the controls' ids)
#define IDS_READY                       57345

// Controls of the main window (dialog 333)
#define IDC_DIAL                        1016
#define IDC_CLEAR                       1018
#define IDC_MENU                        1022
#define IDC_USERNAME                    1023
#define IDC_STATUS                      1026
#define IDC_MUTE_MIC                    1027
#define IDC_MUTE_SPEAKER                1030
#define IDC_SHOW_KEYPAD                 1057
#define IDC_LOGO                        1061
#define IDC_BUDDY_TREE                  1062
#define IDC_NUMBER                      1074
#define IDC_BALANCE                     1094
#define IDC_BALANCE_LABEL               1095
#define IDC_CALL_TIME                   1098
#define IDC_CLOSE_APP                   1106
#define IDC_MINIMIZE                    1107
#define IDC_MIC_SLIDER                  1117
#define IDC_SPEAKER_SLIDER              1118

// Keys of the keypad window (dialog 225)
#define IDC_KEY_1                       1000
#define IDC_KEY_2                       1001
#define IDC_KEY_3                       1002
#define IDC_KEY_4                       1003
#define IDC_KEY_5                       1004
#define IDC_KEY_6                       1005
#define IDC_KEY_7                       1006
#define IDC_KEY_8                       1007
#define IDC_KEY_9                       1008
#define IDC_KEY_STAR                    1009
#define IDC_KEY_0                       1010
#define IDC_KEY_HASH                    1011

// Controls of the recent-calls dialog (220), the About box (100) and the options (404)
#define IDC_RECENT_LIST                 1053
#define IDC_CALL_SELECTED               1054
#define IDC_ABOUT_NAME                  1128
#define IDC_INPUT_DEVICE                1039
#define IDC_OUTPUT_DEVICE               1040
#define IDC_CONNECTION                  1050

// Controls of the tuning wizard's speaker page (dialog 102) and microphone page (dialog 104)
#define IDC_WIZARD_TEST                 1001
#define IDC_WIZARD_OUTPUT               1123
#define IDC_WIZARD_SPEAKER_VOLUME       1124
#define IDC_WIZARD_INPUT                1000
#define IDC_WIZARD_MIC_VOLUME           1019
#define IDC_WIZARD_RECORD               1125
#define IDC_WIZARD_PLAY                 1126

// Controls of the sign-in window (dialog 211)
#define IDC_ACCOUNT                     1020
#define IDC_PIN                         1021
#define IDC_SERVER                      1025
#define IDC_SIGNUP                      1052
#define IDC_REMEMBER_PIN                1091
#define IDC_AUTO_SIGNIN                 1092
#define IDC_LOGIN                       1127

// Controls of the contact dialog (223) and the group dialog (224)
#define IDC_CONTACT_GROUP               1039
#define IDC_CONTACT_NAME                1061
#define IDC_CONTACT_ACCOUNT             1063
#define IDC_HOME_NUMBER                 1064
#define IDC_OFFICE_NUMBER               1065
#define IDC_MOBILE_NUMBER               1066
#define IDC_DEFAULT_HOME                1067
#define IDC_DEFAULT_OFFICE              1068
#define IDC_DEFAULT_MOBILE              1069
#define IDC_GROUP_NAME                  1070
#define IDC_DEFAULT_NONE                1075

// Commands of the buddy tree's popup menu (built in code, owned by the tree)
#define ID_BUDDY_CALL                   32769
#define ID_BUDDY_EDIT                   32770
#define ID_BUDDY_DELETE                 32771
#define ID_BUDDY_CONNECT                32772
#define ID_BUDDY_ADD_CONTACT            32773
#define ID_BUDDY_ADD_GROUP              32774

#ifndef IDC_STATIC
#define IDC_STATIC                      (-1)
#endif

#endif
