#pragma once

#include <QString>
#include <cstdint>

namespace korvath {

// The program's own text cipher. It hides text from casual reading; it is not
// cryptographically strong and carries no checksum, so a wrong key is noticed
// only by whoever parses the decrypted text.

// The cipher key for a password: the sum of its UTF-16 code units. Only the
// low 16 bits act as key, so passwords whose sums agree modulo 65536 (any
// reordering, for instance) open the same text.
int64_t BuildPassword(const QString& Pass);

// Text (as UTF-8) enciphered with the low 16 bits of Key, as two upper-case
// hexadecimal digits per byte. The empty text gives the empty text.
QString EncryptString(const QString& Text, int64_t Key);

// The inverse of EncryptString. Digits may be of either case; a last odd digit
// is ignored; any other character within the even-length part makes the
// result empty. The bytes are decoded as UTF-8.
QString DecryptString(const QString& Text, int64_t Key);

}  // namespace korvath
