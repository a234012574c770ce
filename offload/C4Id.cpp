#include "C4Id.h"

#include <QCryptographicHash>
#include <algorithm>

namespace Reelprep {

namespace {

constexpr char Alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
constexpr int Base = 58;
constexpr int Digits = C4Id::Length - 2;

// Divides the big-endian number in `number` by 58 in place and returns the remainder.
int divideByBase(QByteArray& number) {
    int remainder = 0;
    for (char& byte : number) {
        const int value = remainder * 256 + static_cast<unsigned char>(byte);
        byte = static_cast<char>(value / Base);
        remainder = value % Base;
    }
    return remainder;
}

} // namespace

QString C4Id::of(QByteArrayView data) {
    QByteArray number = QCryptographicHash::hash(data, QCryptographicHash::Sha512);
    QString digits(Digits, QLatin1Char(Alphabet[0]));
    // A 512-bit number has at most 88 digits in base 58; the ones left over stay '1' (zero).
    for (int position = Digits - 1; position >= 0; --position) {
        if (std::all_of(number.cbegin(), number.cend(), [](char byte) { return byte == 0; })) {
            break;
        }
        digits[position] = QLatin1Char(Alphabet[divideByBase(number)]);
    }
    return QStringLiteral("c4") + digits;
}

} // namespace Reelprep
