// Process entry of the desktop program (start-up is being built).
int main() { return 0; }
