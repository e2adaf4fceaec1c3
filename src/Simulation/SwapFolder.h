#pragma once
// The numbered folder ("temp_" + n) inside the temporary root that this process swaps
// scan points into. A process owns a folder only when its own mkdir created it, and
// holds an exclusive lock on a file inside it for as long as it lives, so that another
// process can tell live folders from leftovers: runs of one program folder at the same
// time each swap in a folder of their own without a word about the others'.

#include <string>
#include <vector>

class QuivexUIMessageInterface;

class SwapFolder {
 public:
  // Bounds the search for a free number, so a root full of folders ends the search.
  static constexpr int kMaxAttempts = 10000;
  static constexpr const char* kLockFileName = "owner.lock";
  // Answer to the question about a non-empty root that asks for it to be emptied.
  static constexpr int kAnswerEmptyRoot = 33;

  SwapFolder() = default;
  // Lets the lock go; the folder itself is deleted by the swap-manager thread.
  ~SwapFolder();
  SwapFolder(const SwapFolder&) = delete;
  SwapFolder& operator=(const SwapFolder&) = delete;

  // Creates the root when missing. Folders whose lock file no live process holds (left by
  // a process that was killed) are removed, each named in a log line; folders of live
  // processes, empty folders and other users' entries are left alone without a word.
  // A numbered folder of this user's without a lock that holds swap files is then
  // reported to ui as error 17; the answer 33 empties the root (emptyRoot), any other
  // keeps it. What swapping runs do not make (a user's files and folders, links) is
  // neither asked about nor ever removed.
  // Then takes the first "temp_" + n that this call newly creates and locks it. When no
  // folder can be made, logs at level 1, reports to ui code 3 with the log's sentence (the
  // folder, the reason, and that scan points stay in memory) and returns false: the
  // caller then runs without swapping. At most maxAttempts numbers are tried.
  bool settle(const std::string& root, QuivexUIMessageInterface& ui, int maxAttempts = kMaxAttempts);
  // settle without the log line and the report when no folder can be made: failure is
  // then "<folder>: <reason>", for the caller to try another root before it tells.
  bool take(const std::string& root, QuivexUIMessageInterface& ui, std::string& failure,
            int maxAttempts = kMaxAttempts);
  // Logs at level 1 and reports to ui code 3 that no swap folder could be made, naming
  // failures ("<folder>: <reason>", one or more) and that scan points stay in memory.
  static void reportNoFolder(const std::string& failures, QuivexUIMessageInterface& ui);

  // The folder taken by settle; empty before, or when settle failed.
  const std::string& path() const { return path_; }

  // "temp_" + n inside root.
  static std::string numberedFolder(const std::string& root, int n);
  // Removes what swapping runs of this user made in root (their numbered folders, their
  // swap files and lock files) except the folders some live process holds locked; a
  // folder that holds anything else keeps it and stays. Links are neither followed nor
  // removed.
  static void emptyRoot(const std::string& root);
  // Removes this process's folder as emptyRoot removes one: its lock file last, so that
  // until the folder is empty another process sees it held.
  static void removeOwnFolder(const std::string& folder);
  // Whether some open file holds the lock of the folder (this process included).
  static bool isHeldByLiveProcess(const std::string& folder);

 private:
  // Creates and locks the lock file of a folder this process has just made. False with
  // an empty failure when the folder vanished meanwhile (emptied by another process),
  // with the reason otherwise.
  bool lockNewFolder(const std::string& folder, std::string& failure);
  // Removes the folders of root whose lock file nobody holds and returns this user's
  // numbered folders without a lock that hold swap files.
  static std::vector<std::string> clearLeftovers(const std::string& root);

  std::string path_;
  int lockFd_ = -1;
};
