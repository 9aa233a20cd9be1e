/* Gives back 4 on each call and keeps no state. */
int helper(void) { return 4; }
