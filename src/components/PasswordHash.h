#pragma once

#include <QString>

// Argon2id password hashes: no password is ever stored or logged in the clear.
namespace PasswordHash {

// An encoded Argon2id hash (salt and parameters included); empty on failure.
QString hash(const QString& password);

// True when the password matches the encoded hash.
bool verify(const QString& encodedHash, const QString& password);

}  // namespace PasswordHash
