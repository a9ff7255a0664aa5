#pragma once

#include <QString>

// The program's name and the registry key its settings live under.
namespace ProgramIdentity {

inline const QString kProductName = QStringLiteral("Havrel");
inline const QString kProgramKey = QStringLiteral("Software\\Brindle\\Havrel v3");

}  // namespace ProgramIdentity
