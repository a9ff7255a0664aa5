#pragma once

// Named moments in a change that must survive the program being cut off (a kill, a power
// cut): between writing a journal and moving files, between moving files and committing.
// The recovery tests stop the real program at one of them and kill it there.
//
// When the environment variable HAVREL_FAULT_POINT names the moment reached, the process
// writes "havrel: stopped at <name>" to its standard error and stops itself (SIGSTOP), so
// that a test can kill it at exactly that moment. Otherwise nothing happens.
namespace FaultPoint {

void reached(const char* name);

}  // namespace FaultPoint
