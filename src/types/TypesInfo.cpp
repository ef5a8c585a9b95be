namespace quillon::types { int Version() { return 1; } }
