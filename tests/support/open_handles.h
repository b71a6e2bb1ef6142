// How many files, pipes and other kernel handles the test process holds, so
// that a test can tell that a failed save left none open. One definition per
// platform (open_handles_posix.cc, open_handles_win32.cc).
#ifndef VELMARIS_TESTS_SUPPORT_OPEN_HANDLES_H_
#define VELMARIS_TESTS_SUPPORT_OPEN_HANDLES_H_

namespace test_support {

// The count now, or -1 where the platform cannot tell. Under Wine the
// count is always 0: there the check holds trivially and the FileIo layer's
// own handle count (faulty_file_io.h) is what catches a leak.
int OpenHandleCount();

}  // namespace test_support

#endif  // VELMARIS_TESTS_SUPPORT_OPEN_HANDLES_H_
