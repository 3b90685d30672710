// Placeholder until the watchdog lands: exits 0 as the program always does.
int main() { return 0; }
