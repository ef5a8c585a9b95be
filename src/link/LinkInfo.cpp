namespace quillon::link { int Version() { return 1; } }
