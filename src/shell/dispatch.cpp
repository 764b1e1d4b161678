// Dispatch table (to be written).
