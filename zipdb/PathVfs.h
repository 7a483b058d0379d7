#pragma once
// The VFS the engine's connections open their files through: SQLite's default one (as it is
// when the connection opens) with one change. SQLite makes every file name absolute and
// resolves it component by component, a system call for every folder of the path, at every
// open and attach; an absolute path the caller already made (no "." or ".." in it) whose
// last component is no symbolic link is taken as it stands instead. A folder of the path
// that is a link then stays in the name, which names the same file and the same journal
// beside it. Anything else (a relative path, a link in the file's place) is resolved by
// SQLite as before. Everything but the name is the default VFS's own work.

struct sqlite3_vfs;

namespace zipdb {

// The VFS over the current default one (registered on first use, never the default
// itself); null when SQLite has no default VFS.
sqlite3_vfs* PathVfs();

}  // namespace zipdb
