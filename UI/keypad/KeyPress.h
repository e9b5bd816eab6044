#pragma once

// What a key of the number field or the keypad does besides adding its character.

// A key typed: its tone and, during a call, a DTMF character sent as a digit.
void PressNumberKey(unsigned c, bool inCall);

// Plays the key's tone from the program's resources; a tone asked for while the last one
// still sounds is skipped.
void PlayKeyTone(unsigned c);

// Sends c to the selected call as a DTMF digit between two 75-ms pauses, given an internet
// connection; without one, tells the user and sends nothing. The log says that a digit was
// sent, never which: digits typed in a call are often PINs or card numbers.
void SendDtmfDigit(char c);
