// Enumerations of the account and user-data operations of NimboApi.
#pragma once

// The purpose of a verification code; sent as the decimal "flowno" of a request.
enum ZqAccountFlowNotype {
    FLOWNO_REGISTER = 0,        // registering a new account
    FLOWNO_PHONE_PASSWORD = 1,  // new password, account given by phone number
    FLOWNO_BIND = 2,            // binding
    FLOWNO_LOGIN = 3,           // logging in
    FLOWNO_EMAIL_PASSWORD = 4,  // new password, account given by e-mail address
};

// The kinds of user data kept in the cloud with an account.
enum ZqAccountResourceType {
    RES_USER_DICT = 2,            // the engine's user dictionary "userdict.bin"
    RES_USER_CUSTOM = 4,          // the custom-phrase list "usercustom.bin"
    RES_USER_CONFIGURATION = 18,  // the input settings "inputmethod.ini"
};
