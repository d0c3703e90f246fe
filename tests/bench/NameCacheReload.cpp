// Stands in for nbtstat.exe, which Wine does not have, so that the hosts item
// and the bare program both pay the start and wait of "nbtstat -R" as they
// would on Windows. It does nothing else.
int wmain() { return 0; }
