-- Alert texts (none needed by the test run).
AlertCnLanguage = {}
