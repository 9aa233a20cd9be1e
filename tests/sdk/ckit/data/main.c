/* Ends at once with exit status 3. */
int main(void) { return 3; }
