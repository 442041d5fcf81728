int main() { return 0; } // still to come
