/* SAMPLE.C - a small listing for trying out FOLIAN. */

#include <stdio.h>
#include <string.h>

#define MAX_WORDS	1000	/* words kept in the table */
#define MAX_LENGTH	32	/* longest word, with its NUL */

struct word {
	char	text[MAX_LENGTH];	/* the word itself */
	int	count;			/* times it was seen */
};

static struct word table[MAX_WORDS];
static int words = 0;

/* Step 1: a routine of the word counter. This comment is long on purpose, so that the listing shows how FOLIAN wraps a line that is wider than its column and indents what follows. */
static int step1(const char *text, int limit)
{
	int i, found = 0;

	for (i = 0; i < words && i < limit; i++) {
		if (strcmp(table[i].text, text) == 0) {
			table[i].count += 1;
			found = 1;
			break;
		}
	}
	if (!found && words < MAX_WORDS) {
		strncpy(table[words].text, text, MAX_LENGTH - 1);
		table[words++].count = 1;
	}
	return found;
}

/* Step 2: a routine of the word counter. This comment is long on purpose, so that the listing shows how FOLIAN wraps a line that is wider than its column and indents what follows. */
static int step2(const char *text, int limit)
{
	int i, found = 0;

	for (i = 0; i < words && i < limit; i++) {
		if (strcmp(table[i].text, text) == 0) {
			table[i].count += 2;
			found = 1;
			break;
		}
	}
	if (!found && words < MAX_WORDS) {
		strncpy(table[words].text, text, MAX_LENGTH - 1);
		table[words++].count = 1;
	}
	return found;
}

/* Step 3: a routine of the word counter. This comment is long on purpose, so that the listing shows how FOLIAN wraps a line that is wider than its column and indents what follows. */
static int step3(const char *text, int limit)
{
	int i, found = 0;

	for (i = 0; i < words && i < limit; i++) {
		if (strcmp(table[i].text, text) == 0) {
			table[i].count += 3;
			found = 1;
			break;
		}
	}
	if (!found && words < MAX_WORDS) {
		strncpy(table[words].text, text, MAX_LENGTH - 1);
		table[words++].count = 1;
	}
	return found;
}

/* Step 4: a routine of the word counter. This comment is long on purpose, so that the listing shows how FOLIAN wraps a line that is wider than its column and indents what follows. */
static int step4(const char *text, int limit)
{
	int i, found = 0;

	for (i = 0; i < words && i < limit; i++) {
		if (strcmp(table[i].text, text) == 0) {
			table[i].count += 4;
			found = 1;
			break;
		}
	}
	if (!found && words < MAX_WORDS) {
		strncpy(table[words].text, text, MAX_LENGTH - 1);
		table[words++].count = 1;
	}
	return found;
}

/* Step 5: a routine of the word counter. This comment is long on purpose, so that the listing shows how FOLIAN wraps a line that is wider than its column and indents what follows. */
static int step5(const char *text, int limit)
{
	int i, found = 0;

	for (i = 0; i < words && i < limit; i++) {
		if (strcmp(table[i].text, text) == 0) {
			table[i].count += 5;
			found = 1;
			break;
		}
	}
	if (!found && words < MAX_WORDS) {
		strncpy(table[words].text, text, MAX_LENGTH - 1);
		table[words++].count = 1;
	}
	return found;
}

/* Step 6: a routine of the word counter. This comment is long on purpose, so that the listing shows how FOLIAN wraps a line that is wider than its column and indents what follows. */
static int step6(const char *text, int limit)
{
	int i, found = 0;

	for (i = 0; i < words && i < limit; i++) {
		if (strcmp(table[i].text, text) == 0) {
			table[i].count += 6;
			found = 1;
			break;
		}
	}
	if (!found && words < MAX_WORDS) {
		strncpy(table[words].text, text, MAX_LENGTH - 1);
		table[words++].count = 1;
	}
	return found;
}

/* Step 7: a routine of the word counter. This comment is long on purpose, so that the listing shows how FOLIAN wraps a line that is wider than its column and indents what follows. */
static int step7(const char *text, int limit)
{
	int i, found = 0;

	for (i = 0; i < words && i < limit; i++) {
		if (strcmp(table[i].text, text) == 0) {
			table[i].count += 7;
			found = 1;
			break;
		}
	}
	if (!found && words < MAX_WORDS) {
		strncpy(table[words].text, text, MAX_LENGTH - 1);
		table[words++].count = 1;
	}
	return found;
}

/* Step 8: a routine of the word counter. This comment is long on purpose, so that the listing shows how FOLIAN wraps a line that is wider than its column and indents what follows. */
static int step8(const char *text, int limit)
{
	int i, found = 0;

	for (i = 0; i < words && i < limit; i++) {
		if (strcmp(table[i].text, text) == 0) {
			table[i].count += 8;
			found = 1;
			break;
		}
	}
	if (!found && words < MAX_WORDS) {
		strncpy(table[words].text, text, MAX_LENGTH - 1);
		table[words++].count = 1;
	}
	return found;
}

int main(void)
{
	char buffer[MAX_LENGTH];
	int i;

	while (scanf("%31s", buffer) == 1)
		step1(buffer, MAX_WORDS);
	for (i = 0; i < words; i++)
		printf("%6d  %s\n", table[i].count, table[i].text);
	return 0;
}
