/* Preloaded into the program to make fontconfig's start-up fail, which no
 * setting of fontconfig itself can do (it falls back to a built-in config). */
int FcInit(void)
{
    return 0;
}
