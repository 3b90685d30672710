// Placeholder until the fan helper daemon lands.
int main() { return 1; }
