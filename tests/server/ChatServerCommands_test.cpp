// Talk, emotes, whispers, channels and the slash commands of the local chat server.
#include "ServerFixture.h"

using namespace servertest;

// Cara moves to another channel first, so the test covers two things: talk reaches only the
// sender's channel, and the sender gets no copy of its own line.
TEST_F(ServerTest, TalkGoesToTheOthersInTheChannelAndIsNotEchoed) {
    User ann = logOn(server, "Ann");
    User bob = logOn(server, "Bob");
    User cara = logOn(server, "Cara");
    ASSERT_TRUE(cara.client.sendLine("/join Elsewhere"));
    // Cara waits for her CHANNEL line before Ann talks, so the talk cannot reach her while she is
    // still in Chat.
    ASSERT_TRUE(cara.client.waitFor("1007 CHANNEL \"Elsewhere\""));

    // The text has inner quotes and a double blank, and the expected TALK line keeps both as they
    // are between the outer quotes. Nothing is escaped or squashed.
    ASSERT_TRUE(ann.client.sendLine("hello \"there\"  friends"));
    // Ann logged on first, so she is the channel's operator. That is why her TALK line carries
    // 0002.
    EXPECT_TRUE(bob.client.waitFor("1005 TALK Ann 0002 \"hello \"there\"  friends\""))
        << bob.client.transcriptText();
    // The check that no 1005 line arrived is made on what sync gathers for Ann, after Bob has
    // already heard the talk.
    auto own = ann.client.sync();
    ASSERT_TRUE(own);
    EXPECT_FALSE(contains(*own, "1005")) << show(*own);
    auto other = cara.client.sync();
    ASSERT_TRUE(other);
    EXPECT_FALSE(contains(*other, "1005")) << show(*other);
}

// The cut is counted in bytes, not characters. Each case is checked on the text Bob hears.
TEST_F(ServerTest, LongTalkIsCutTo255Bytes) {
    User ann = logOn(server, "Ann");
    User bob = logOn(server, "Bob");
    struct Case {
        const char *what;
        std::string said;
        std::string heard;
    };
    // The two-byte UTF-8 form of é. It lets one case place a multi-byte character across the
    // 255-byte cut.
    const std::string e_acute = "\xC3\xA9";
    // In the last case the 254 'd' bytes plus é take bytes 255 and 256. Cutting at 255 would split
    // the character, so both of its bytes go and 254 bytes are left.
    const Case cases[] = {
        {"exactly 255", std::string(255, 'a'), std::string(255, 'a')},
        {"600 bytes", std::string(600, 'b'), std::string(255, 'b')},
        {"4000 bytes", std::string(4000, 'c'), std::string(255, 'c')},
        // A two-byte UTF-8 character across the limit is left out whole.
        {"UTF-8 across the cut", std::string(254, 'd') + e_acute + "tail", std::string(254, 'd')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ann.client.sendLine(c.said));
        // Each case waits for the next TALK line from Ann, so each case reads the line its own
        // send produced.
        auto line = bob.client.waitFor("1005 TALK Ann");
        ASSERT_TRUE(line) << bob.client.transcriptText();
        // Only the text between the quotes is compared, so the cut is measured on the message
        // alone.
        EXPECT_EQ(quotedText(*line), c.heard);
    }
}

// Unlike talk, an emote is also sent back to the sender. Bob is not operator, so the flags are
// 0010.
TEST_F(ServerTest, EmotesGoToEverybodyIncludingTheSender) {
    User ann = logOn(server, "Ann");
    User bob = logOn(server, "Bob");
    // The command name matches whatever its case, as "/ME" shows, and "/emote" is the same command
    // as "/me".
    for (const char *command : {"/me waves", "/emote waves", "/ME waves"}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(bob.client.sendLine(command));
        EXPECT_TRUE(ann.client.waitFor("1023 EMOTE Bob 0010 \"waves\""))
            << ann.client.transcriptText();
        EXPECT_TRUE(bob.client.waitFor("1023 EMOTE Bob 0010 \"waves\""))
            << bob.client.transcriptText();
    }
}

// The target gets 1004 with the sender's name. The sender gets 1010 with the target's name. The
// target is typed in lower case but the lines use the logged-on spelling.
TEST_F(ServerTest, WhispersReachTheTargetAndEchoToTheSender) {
    User ann = logOn(server, "Ann");
    User bob = logOn(server, "Bob");
    ASSERT_TRUE(bob.client.sendLine("/join Far Away")); // whispers cross channels
    ASSERT_TRUE(bob.client.waitFor("1007 CHANNEL \"Far Away\""));
    for (const char *command : {"/msg", "/w", "/whisper", "/M"}) {
        SCOPED_TRACE(command);
        // The text after the target keeps its double blank, so only the first blank after the name
        // separates it from the message.
        ASSERT_TRUE(ann.client.sendLine(std::string(command) + " bob psst,  listen"));
        EXPECT_TRUE(bob.client.waitFor("1004 WHISPER Ann 0002 \"psst,  listen\""))
            << bob.client.transcriptText();
        EXPECT_TRUE(ann.client.waitFor("1010 WHISPER Bob 0002 \"psst,  listen\""))
            << ann.client.transcriptText();
    }
    ASSERT_TRUE(ann.client.sendLine("/w Nobody hello?"));
    // readLine takes the very next line, so the error must be the first thing Ann receives after
    // the failed whisper.
    EXPECT_EQ(ann.client.readLine(), "1019 ERROR \"That user is not logged on.\"")
        << ann.client.transcriptText();
}

TEST_F(ServerTest, JoinLeavesTheOldChannelAndListsTheNewOne) {
    User ann = logOn(server, "Ann");
    User bob = logOn(server, "Bob");
    // Ann reads Bob's JOIN here, so the LEAVE wait below does not trip over it.
    ASSERT_TRUE(ann.client.waitFor("1002 JOIN Bob"));

    ASSERT_TRUE(bob.client.sendLine("/join Lobby"));
    // The LEAVE carries the flags Bob had in Chat: 0010, because Ann was operator there.
    EXPECT_TRUE(ann.client.waitFor("1003 LEAVE Bob 0010 [CHAT]")) << ann.client.transcriptText();
    auto lobby = bob.client.sync();
    ASSERT_TRUE(lobby);
    // The first user of a new channel is its operator.
    const std::vector<std::string> want{"1007 CHANNEL \"Lobby\"", "1001 USER Bob 0002 [CHAT]"};
    // Alone in the new Lobby, Bob now shows 0002.
    EXPECT_EQ(*lobby, want) << show(*lobby);

    // "lobby" joins the existing "Lobby", and the CHANNEL line keeps the spelling of whoever
    // created it.
    ASSERT_TRUE(ann.client.sendLine("/join lobby")); // channel names ignore case
    auto listing = ann.client.sync();
    ASSERT_TRUE(listing);
    // The listing shows the joining user first, then those already present. Bob stays 0002 as
    // operator.
    const std::vector<std::string> want2{"1007 CHANNEL \"Lobby\"", "1001 USER Ann 0010 [CHAT]",
                                         "1001 USER Bob 0002 [CHAT]"};
    EXPECT_EQ(*listing, want2) << show(*listing);
    EXPECT_TRUE(bob.client.waitFor("1002 JOIN Ann 0010 [CHAT]")) << bob.client.transcriptText();

    // Leaving the server is a leave too.
    ann.client.close();
    // Closing the socket produces the same LEAVE line, with Ann's flags, that a /join elsewhere
    // would.
    EXPECT_TRUE(bob.client.waitFor("1003 LEAVE Ann 0010 [CHAT]")) << bob.client.transcriptText();

    // /join with no channel name is refused.
    ASSERT_TRUE(bob.client.sendLine("/join"));
    EXPECT_TRUE(bob.client.waitFor("1019 ERROR")) << bob.client.transcriptText();
}

TEST_F(ServerTest, OperatorPassesToTheHeirOrTheLongestPresent) {
    User ann = logOn(server, "Ann");
    User bob = logOn(server, "Bob");
    User cara = logOn(server, "Cara");
    User dan = logOn(server, "Dan");
    settle({&ann, &bob, &cara, &dan});

    // No heir: the operator's leaving makes the longest present user operator.
    ann.client.close();
    // Ann logged on first, so she was operator, and her LEAVE carries 0002.
    EXPECT_TRUE(cara.client.waitFor("1003 LEAVE Ann 0002")) << cara.client.transcriptText();
    // A 1009 USER line updates flags. Bob, next in order of arrival, now shows 0002.
    EXPECT_TRUE(cara.client.waitFor("1009 USER Bob 0002")) << cara.client.transcriptText();

    // A designated heir takes over instead.
    ASSERT_TRUE(bob.client.sendLine("/designate dan"));
    EXPECT_TRUE(bob.client.waitFor("Dan is your new designated heir."))
        << bob.client.transcriptText();
    // When Bob leaves, Dan takes over, although Cara has been present longer.
    bob.client.close();
    EXPECT_TRUE(cara.client.waitFor("1009 USER Dan 0002")) << cara.client.transcriptText();

    // Resigning hands over at once; the old operator shows plain flags again.
    ASSERT_TRUE(dan.client.sendLine("/resign"));
    // Dan drops to 0010 and Cara, the longest present of those left, gets 0002. Both updates come
    // to the same reader in this order.
    EXPECT_TRUE(cara.client.waitFor("1009 USER Dan 0010")) << cara.client.transcriptText();
    EXPECT_TRUE(cara.client.waitFor("1009 USER Cara 0002")) << cara.client.transcriptText();
    // Eve's log-on listing shows that the new flags are also what a newcomer sees.
    User eve = logOn(server, "Eve");
    EXPECT_TRUE(contains(eve.listing, "1001 USER Cara 0002 [CHAT]")) << show(eve.listing);
    EXPECT_TRUE(contains(eve.listing, "1001 USER Dan 0010 [CHAT]")) << show(eve.listing);

    // Operator commands from anybody else are refused.
    for (const char *command :
         {"/kick Cara", "/ban Cara", "/unban Cara", "/designate Eve", "/resign"}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(dan.client.sendLine(command));
        EXPECT_EQ(dan.client.waitFor("1019"), "1019 ERROR \"You are not a channel operator.\"");
    }
}

TEST_F(ServerTest, KickedUserHearsItFirstThenLandsInTheVoid) {
    User ann = logOn(server, "Ann");
    User bob = logOn(server, "Bob");
    User cara = logOn(server, "Cara");
    settle({&ann, &bob, &cara});

    ASSERT_TRUE(ann.client.sendLine("/kick bob"));
    // readUntil gathers Bob's lines through the first one that matches. The INFO must come before
    // he is moved to The Void and listed there with plain flags.
    auto lines = bob.client.readUntil("1001 USER Bob");
    ASSERT_TRUE(lines) << bob.client.transcriptText();
    const std::vector<std::string> want{"1018 INFO \"Ann kicked you out of the channel!\"",
                                        "1007 CHANNEL \"The Void\"", "1001 USER Bob 0010 [CHAT]"};
    EXPECT_EQ(*lines, want) << show(*lines);
    // Both users left in Chat see the LEAVE, followed directly by the kick notice.
    for (LineClient *c : {&ann.client, &cara.client}) {
        EXPECT_TRUE(c->waitFor("1003 LEAVE Bob 0010 [CHAT]")) << c->transcriptText();
        EXPECT_EQ(c->readLine(), "1018 INFO \"Bob has been kicked by Ann.\"")
            << c->transcriptText();
    }

    // Nobody hears a user in the void, and the void is no channel to list.
    ASSERT_TRUE(bob.client.sendLine("anyone?"));
    // /who on The Void is refused as if the channel did not exist.
    ASSERT_TRUE(bob.client.sendLine("/who The Void"));
    EXPECT_TRUE(bob.client.waitFor("1019 ERROR \"That channel does not exist.\""));
    // Cara's lines are gathered after both of Bob's sends, so any relay of "anyone?" would be
    // among them.
    auto heard = cara.client.sync();
    ASSERT_TRUE(heard);
    EXPECT_FALSE(contains(*heard, "anyone?")) << show(*heard);

    // A kick is no ban: the client's rejoin works.
    ASSERT_TRUE(bob.client.sendLine("/join Chat"));
    // After a kick, /join Chat is accepted and Ann sees Bob come back.
    EXPECT_TRUE(ann.client.waitFor("1002 JOIN Bob")) << ann.client.transcriptText();

    // Kicking a user who is not logged on is refused.
    ASSERT_TRUE(ann.client.sendLine("/kick Nobody"));
    EXPECT_TRUE(ann.client.waitFor("1019 ERROR")) << ann.client.transcriptText();
    // The operator cannot kick herself.
    ASSERT_TRUE(ann.client.sendLine("/kick Ann"));
    EXPECT_TRUE(ann.client.waitFor("1019 ERROR")) << ann.client.transcriptText();
}

TEST_F(ServerTest, BannedUserCannotRejoinUntilUnbanned) {
    User ann = logOn(server, "Ann");
    User bob = logOn(server, "Bob");
    // The second log-on as Bob becomes Bob#2 on the same account, so one ban must remove both
    // sessions.
    User bob2 = logOn(server, "Bob"); // Bob#2: the same account
    settle({&ann, &bob, &bob2});

    ASSERT_TRUE(ann.client.sendLine("/ban bob"));
    // Each session gets the ban notice, then is moved to The Void and listed there.
    for (LineClient *victim : {&bob.client, &bob2.client}) {
        auto info = victim->waitFor("1018 INFO");
        ASSERT_TRUE(info) << victim->transcriptText();
        EXPECT_NE(info->find("banned you"), std::string::npos) << *info;
        // A ban is not a kick: the client must not rejoin on it.
        EXPECT_EQ(info->find("kicked you out"), std::string::npos) << *info;
        // readLine takes the line right after the INFO, so the CHANNEL line must follow it
        // directly.
        EXPECT_EQ(victim->readLine(), "1007 CHANNEL \"The Void\"") << victim->transcriptText();
        EXPECT_TRUE(victim->waitFor("1001 USER Bob")) << victim->transcriptText();
    }
    EXPECT_TRUE(ann.client.waitFor("1018 INFO \"Bob has been banned by Ann.\""))
        << ann.client.transcriptText();

    // All three ways back into Chat are refused: channel names ignore case, and /rejoin targets
    // the channel the ban removed him from.
    for (const char *command : {"/join Chat", "/join chat", "/rejoin"}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(bob.client.sendLine(command));
        EXPECT_EQ(bob.client.readLine(), "1019 ERROR \"You are banned from that channel.\"")
            << bob.client.transcriptText();
    }
    // Ann sees no JOIN, so the refused attempts had no effect on the channel.
    auto seen = ann.client.sync();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(contains(*seen, "JOIN")) << show(*seen);

    ASSERT_TRUE(ann.client.sendLine("/unban Bob"));
    EXPECT_TRUE(ann.client.waitFor("Bob has been unbanned by Ann.")) << ann.client.transcriptText();
    ASSERT_TRUE(bob.client.sendLine("/rejoin")); // back to where the ban took it from
    EXPECT_TRUE(bob.client.waitFor("1007 CHANNEL \"Chat\"")) << bob.client.transcriptText();
    // Bob comes back with plain 0010 flags, not as operator.
    EXPECT_TRUE(ann.client.waitFor("1002 JOIN Bob 0010")) << ann.client.transcriptText();

    // A second unban of the same user is refused.
    ASSERT_TRUE(ann.client.sendLine("/unban Bob"));
    EXPECT_TRUE(ann.client.waitFor("1019 ERROR \"That user is not banned.\""));
}

TEST_F(ServerTest, SquelchHidesTalkAndWhispersFromTheSquelcherOnly) {
    User ann = logOn(server, "Ann");
    User bob = logOn(server, "Bob");
    User cara = logOn(server, "Cara");

    // The target is given in lower case, and the INFO reply names the user with the logged-on
    // spelling.
    ASSERT_TRUE(cara.client.sendLine("/squelch bob"));
    auto reply = cara.client.waitFor("1018 INFO");
    ASSERT_TRUE(reply) << cara.client.transcriptText();
    // The client takes the name from before " has been squelched." at the very end.
    const std::string text = quotedText(*reply);
    ASSERT_TRUE(text.ends_with("has been squelched.")) << text;
    // " has been squelched." is 20 bytes. From "Bob has been squelched." (23 bytes) this leaves
    // the first 3: "Bob".
    EXPECT_EQ(text.substr(0, text.size() - 20), "Bob");
    // The flags update to 0020 comes right after the INFO, on the squelcher's connection.
    EXPECT_EQ(cara.client.readLine(), "1009 USER Bob 0020") << cara.client.transcriptText();

    ASSERT_TRUE(bob.client.sendLine("can you hear me"));
    ASSERT_TRUE(bob.client.sendLine("/me shouts"));
    ASSERT_TRUE(bob.client.sendLine("/w cara psst"));
    // Bob still gets his whisper echo, so nothing tells him he is squelched.
    EXPECT_TRUE(bob.client.waitFor("1010 WHISPER Cara")) << bob.client.transcriptText();
    // Ann still hears Bob's emote, so only Cara's copies are held back.
    EXPECT_TRUE(ann.client.waitFor("1023 EMOTE Bob")) << ann.client.transcriptText();
    auto heard = cara.client.sync();
    ASSERT_TRUE(heard);
    // "Bob 00" matches any TALK, EMOTE or WHISPER line from Bob, whatever his flags.
    EXPECT_FALSE(contains(*heard, "Bob 00")) << show(*heard);

    // Squelched users are listed with 0020 to the squelcher alone.
    ASSERT_TRUE(cara.client.sendLine("/rejoin"));
    // Cara's rejoin listing shows Bob as 0020, while Ann only sees Cara's JOIN.
    auto listing = cara.client.sync();
    ASSERT_TRUE(listing);
    EXPECT_TRUE(contains(*listing, "1001 USER Bob 0020 [CHAT]")) << show(*listing);
    EXPECT_TRUE(ann.client.waitFor("1002 JOIN Cara")) << ann.client.transcriptText();

    // Unsquelching matches the name whatever its case.
    ASSERT_TRUE(cara.client.sendLine("/unsquelch BOB"));
    EXPECT_EQ(cara.client.readLine(), "1018 INFO \"Bob has been unsquelched.\"");
    // Bob's flags go back to plain 0010, right after the INFO.
    EXPECT_EQ(cara.client.readLine(), "1009 USER Bob 0010");
    ASSERT_TRUE(bob.client.sendLine("and now?"));
    EXPECT_TRUE(cara.client.waitFor("1005 TALK Bob 0010 \"and now?\""))
        << cara.client.transcriptText();

    ASSERT_TRUE(cara.client.sendLine("/squelch Nobody"));
    // Squelching an absent user draws the same error as whispering to one.
    EXPECT_EQ(cara.client.readLine(), "1019 ERROR \"That user is not logged on.\"");
}

TEST_F(ServerTest, AwayIsConfirmedAndToldToWhisperers) {
    User ann = logOn(server, "Ann");
    User bob = logOn(server, "Bob");
    settle({&ann, &bob});

    // The text after /away is kept as the reason that whisperers are told.
    ASSERT_TRUE(ann.client.sendLine("/away gone to lunch"));
    EXPECT_EQ(ann.client.readLine(), "1018 INFO \"You are now marked as being away.\"");
    ASSERT_TRUE(bob.client.sendLine("/w Ann are you there?"));
    EXPECT_TRUE(bob.client.waitFor("1010 WHISPER Ann"));
    // The whisper is still delivered and echoed. The away notice follows the echo directly, with
    // the reason in parentheses.
    EXPECT_EQ(bob.client.readLine(), "1018 INFO \"Ann is away (gone to lunch)\"");

    // /away with no text while away clears the mark.
    ASSERT_TRUE(ann.client.sendLine("/away"));
    EXPECT_TRUE(ann.client.waitFor("1018 INFO \"You are no longer marked as away.\""))
        << ann.client.transcriptText();
    ASSERT_TRUE(bob.client.sendLine("/w Ann back?"));
    // The lines gathered after the second whisper must hold no away notice.
    auto lines = bob.client.sync();
    ASSERT_TRUE(lines);
    EXPECT_FALSE(contains(*lines, "is away")) << show(*lines);

    // "/away" alone when not away sets it, as the client's button expects.
    ASSERT_TRUE(ann.client.sendLine("/away"));
    // The same bare /away, sent when not away, sets the mark again.
    EXPECT_TRUE(ann.client.waitFor("1018 INFO \"You are now marked as being away.\""));
}

TEST_F(ServerTest, WhoisReportsTheAccountAfterAHash) {
    User ann = logOn(server, "Ann");
    User ann2 = logOn(server, "Ann");
    User bob = logOn(server, "Bob");

    // Reads the account number the way the chat client does, from the whois line that says where
    // the user is logged on from.
    auto accountOf = [&](const std::string &who) -> std::string {
        if (!bob.client.sendLine("/whois " + who))
            return "(send failed)";
        // The match is made on code 1018 plus the phrase in lower case, so the phrase's case in
        // the reply does not matter.
        auto line = bob.client.waitFor([](const std::string &l) {
            std::string lower = l;
            for (char &c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return codeOf(l) == 1018 && lower.find("is logged on from account") != l.npos;
        });
        if (!line)
            return "(no account line)" + bob.client.transcriptText();
        // The client's reading: the name before the first blank; the account after
        // the first '#' of the rest, without its last character.
        const std::string mess = quotedText(*line);
        const auto blank = mess.find(' ');
        // The text before the first blank must be the name asked about, including any "#2".
        EXPECT_EQ(mess.substr(0, blank), who) << mess;
        std::string rest = mess.substr(blank + 1);
        if (const auto hash = rest.find('#'); hash != rest.npos)
            rest = rest.substr(hash + 1);
        // The last character, the closing period, is dropped. For "Bob is logged on from account
        // #2." the part after '#' is "2." and the result is "2".
        return rest.substr(0, rest.size() - 1);
    };
    const std::string annAccount = accountOf("Ann");
    EXPECT_FALSE(annAccount.empty());
    // The account is all digits.
    EXPECT_TRUE(std::all_of(annAccount.begin(), annAccount.end(), ::isdigit)) << annAccount;
    // Ann#2 is a second session of Ann's account, so both report the same number.
    EXPECT_EQ(accountOf("Ann#2"), annAccount); // the same account behind both sessions
    EXPECT_NE(accountOf("Bob"), annAccount);

    ASSERT_TRUE(bob.client.sendLine("/whois ann"));
    // The first whois line names the user's client and channel.
    EXPECT_EQ(bob.client.readLine(), "1018 INFO \"Ann is using VelmoChat in the channel Chat.\"");
    ASSERT_TRUE(bob.client.sendLine("/whois Nobody"));
    EXPECT_TRUE(bob.client.waitFor("1019 ERROR \"That user is not logged on.\""));
}

TEST_F(ServerTest, OtherCommandsAnswerWithInformationOrAnError) {
    User ann = logOn(server, "Ann");
    User bob = logOn(server, "Bob");
    struct Case {
        const char *command;
        std::vector<std::string> answer; // the lines, in order
    };
    // /who puts the operator in brackets. Without a channel name it lists the sender's channel.
    // The /whoami lines are the same pair that /whois gives for oneself.
    const Case cases[] = {
        {"/who Chat", {"1018 INFO \"Users in channel Chat:\"", "1018 INFO \"[Ann], Bob\""}},
        {"/who", {"1018 INFO \"Users in channel Chat:\"", "1018 INFO \"[Ann], Bob\""}},
        {"/who Nowhere", {"1019 ERROR \"That channel does not exist.\""}},
        {"/users", {"1018 INFO \"There are currently 2 users in 1 channels.\""}},
        {"/frobnicate",
         {"1019 ERROR \"That is not a valid command. Type /help or /? for more info.\""}},
        {"/", {"1019 ERROR \"That is not a valid command. Type /help or /? for more info.\""}},
        {"/whoami",
         {"1018 INFO \"Bob is using VelmoChat in the channel Chat.\"",
          "1018 INFO \"Bob is logged on from account #2.\""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(bob.client.sendLine(c.command));
        // Each command's reply must equal the whole list gathered by sync, in order, with nothing
        // extra.
        auto got = bob.client.sync();
        ASSERT_TRUE(got) << bob.client.transcriptText();
        EXPECT_EQ(*got, c.answer) << show(*got);
    }
    ASSERT_TRUE(bob.client.sendLine("/time"));
    auto time = bob.client.readLine();
    ASSERT_TRUE(time);
    // The time itself varies, so only the fixed start of the line is checked.
    EXPECT_TRUE(time->starts_with("1018 INFO \"Server time: ")) << *time;

    // /rejoin: a leave and a join in the same channel.
    ASSERT_TRUE(bob.client.sendLine("/rejoin"));
    // /rejoin stays in the same channel: Ann sees Bob leave and join, and Bob is listed in Chat
    // again.
    EXPECT_TRUE(ann.client.waitFor("1003 LEAVE Bob")) << ann.client.transcriptText();
    EXPECT_TRUE(ann.client.waitFor("1002 JOIN Bob")) << ann.client.transcriptText();
    EXPECT_TRUE(bob.client.waitFor("1007 CHANNEL \"Chat\"")) << bob.client.transcriptText();
}
