#pragma once
// What killed runs left behind: each download, group of small files, settings copy and service
// file is written through a temporary file beside its target, and a process that dies keeps
// none of them from staying on disk. The next run removes them from every folder that runs write
// into before it fetches anything, under the update lock, so no other launcher's file can be
// among them.

#include "engine/records/check_result.hpp"
#include "platform/files/file_faults.hpp"

namespace zelvora {

// Removes our temporary files (named ".tmp" and six characters of their alphabet, and carrying
// our mark: a game folder may be anybody's home folder, where other programs make files of that
// shape) from the game folder's root (journal, cache), from "system" when the run may migrate
// settings, and from the folder of every file of the catalogue and every needed item: a killed
// run may have written in a folder where this run has nothing left to fetch. Each folder is
// listed once, whatever number of files it holds; nothing else below the game folder is read.
// A folder that is missing, or reached only through a link, is passed over; so is every file
// that cannot be removed: a leftover costs room, never the run.
void remove_leftover_temp_files(const CheckResult& check, const FileFaults* faults = nullptr);

}  // namespace zelvora
