namespace quillon::ecusim { int Version() { return 1; } }
