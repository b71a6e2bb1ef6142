// The entries that a list of FILE|FOLDER arguments stands for, as the
// commands that take folders (check, lint) see them: a name given on the
// command line is a file to load unless it is a folder; below a folder,
// every regular file in name order, and every entry that cannot be read or
// walked (a folder that cannot be opened, a dangling symbolic link, a FIFO)
// as a failure of its own. Nothing below a folder is passed over in
// silence, nothing is waited on and no link to a folder is followed.
#ifndef LCMETHOD_FILE_ENTRIES_H_
#define LCMETHOD_FILE_ENTRIES_H_

#include <string>
#include <vector>

struct FileEntry {
  enum class Kind {
    kFile,        // to be loaded
    kFolder,      // to be walked
    kUnreadable,  // a failure of its own (m_Reason)
    kSkipped,     // left alone on purpose (m_Reason; empty: asked for)
    // A temporary or second name that a save of the method m_Reason (a bare
    // name beside it) made and did not finish (host/persistence/
    // leftover_files.h): no method, and no damage.
    kLeftover,
  };
  std::string m_Path;
  Kind m_Kind = Kind::kFile;
  std::string m_Reason;
};

// `methods_only`: below a folder, files that do not start as method files
// are skipped with an empty reason. `*any_folder` tells whether an argument
// was a folder.
std::vector<FileEntry> CollectFileEntries(const std::vector<std::string>& paths,
                                          bool methods_only, bool* any_folder);

#endif  // LCMETHOD_FILE_ENTRIES_H_
