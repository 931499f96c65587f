CREATE TABLE KISMET (kismet_version TEXT, db_version INT, db_module TEXT);
INSERT INTO KISMET VALUES ('2023-07-R1', 10, 'kismetlog');
CREATE TABLE devices (first_time INT, last_time INT, devkey TEXT, phyname TEXT, devmac TEXT, strongest_signal INT, type TEXT, device BLOB);
CREATE TABLE packets (ts_sec INT, ts_usec INT, phyname TEXT, sourcemac TEXT, destmac TEXT, frequency REAL, lat REAL, lon REAL, alt REAL, signal INT);
INSERT INTO devices VALUES (1700000000, 1700000100, '0', 'IEEE802.11', 'AA:BB:CC:00:00:01', -40, 'Wi-Fi AP', CAST('{"kismet.device.base.type": "Wi-Fi AP", "kismet.device.base.channel": "6", "dot11.device": {"dot11.device.last_beaconed_ssid_record": {"dot11.advertisedssid.ssid": "net", "dot11.advertisedssid.crypt_bitfield": 0}}}' AS BLOB));
INSERT INTO devices VALUES (1700000000, 1700000100, '0', 'IEEE802.11', 'AA:BB:CC:00:00:02', -60, 'Wi-Fi Client', CAST('{"kismet.device.base.type": "Wi-Fi Client"}' AS BLOB));
INSERT INTO packets VALUES (1700000000, 0, 'IEEE802.11', 'AA:BB:CC:00:00:01', 'FF:FF:FF:FF:FF:FF', 2437000, 47.5, -91.0, 0, -50);
INSERT INTO packets VALUES (1700000001, 0, 'IEEE802.11', 'AA:BB:CC:00:00:01', 'FF:FF:FF:FF:FF:FF', 2437000, 47.5001, -91.0001, 12, -48);
INSERT INTO packets VALUES (1700000002, 0, 'IEEE802.11', 'AA:BB:CC:00:00:02', 'FF:FF:FF:FF:FF:FF', 2437000, 47.5002, -91.0002, 0, 0);
